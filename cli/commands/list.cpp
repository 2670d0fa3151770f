/*
 * Fetches an instance's backups into a record that can print itself. ListBackups fills in a
 * Response as the parser and calls listBackups, which builds the request, sends it, decodes the
 * answer and sorts the entries. Print shows the entries in the order held, so the sort has to come
 * before it.
 */
#include "cli/commands/list.h"

#include <algorithm>

#include "cli/commands/context_members.h"
#include "cli/commands/lifecycle_request.h"
#include "cli/commands/report_view.h"
#include "cli/url/url.h"

namespace commands {

core::Result<http::Request> buildListBackupsRequest(const service::Info& serviceInfo,
                                                    const std::string& cfToken, int64_t limit) {
  // Encoding keeps a GUID inside its own parameter: "g 1/&" is sent as g+1%2F%26, so its ampersand
  // starts no new one.
  return NewLifecycleRequest(
      serviceInfo,
      {.method = "GET",
       .path = {"backups"},
       .query = url::EncodeQuery(
           {{"limit", {std::to_string(limit)}}, {"service_instance_guid", {serviceInfo.GUID}}}),
       .jsonBody = std::nullopt},
      cfToken);
}

// A member the entry lacks leaves its field at the default, so an entry without a timestamp counts
// as time 0.
void BackupData::Bind(json::Fields& f) {
  f.Text("ID", ID);
  f.Int64("Timestamp", Timestamp);
}

void Backups::Bind(json::Fields& f) { f.List("backups", Backups); }

void Backups::Print(std::ostream& w, const console::ReportSettings& settings) const {
  PrintBackupsReport(HeadingOf(Metadata, ServiceInstanceName), Backups, w, settings);
}

core::Result<Backups> ListBackups(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                                  int64_t limit, http::HTTPClient& httpClient) {
  return listBackups(cfMetadata, serviceInfo, limit, httpClient, Response{});
}

core::Result<Backups> listBackups(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                                  int64_t limit, http::HTTPClient& httpClient,
                                  const ResponseParser& parser) {
  auto request = buildListBackupsRequest(serviceInfo, cfMetadata.Token, limit);
  if (!request.ok()) return request.error();
  // The context is filled in before decoding and stays as it is, because Bind reads only "backups"
  // and ParseReport sends members named like the context elsewhere.
  Backups record{{}, cfMetadata, serviceInfo.Name};
  {
    // The answer, body and all, goes once decoded: a long listing is never
    // held twice while it is sorted and printed.
    auto response = httpClient.Do(*request);
    if (!response.ok()) {
      return core::Wrap("failed to GET backups for service instance \"" + serviceInfo.Name + "\"",
                        response.error());
    }
    // A failed parse returns before the sort, so a partly filled record never gets out.
    if (auto parsed = ParseReport(parser, *response, record); !parsed.ok()) return parsed.error();
  }
  // In place: equal timestamps may come out in any order, and a long
  // listing gets no second copy.
  std::sort(record.Backups.begin(), record.Backups.end(),
            [](const BackupData& a, const BackupData& b) { return a.Timestamp > b.Timestamp; });
  return record;
}

}  // namespace commands
