/*
 * Asks for the state of an instance's operation and prints it. GetStatus passes a default Response
 * to getStatus, which builds the request, sends it and fills a Status from the answer plus the
 * caller's context. Print then picks the table's columns from the operation type and leaves the
 * layout to the report view.
 */
#include "cli/commands/status.h"

#include <string_view>

#include "cli/commands/context_members.h"
#include "cli/commands/lifecycle_request.h"
#include "cli/commands/report_view.h"
#include "cli/console/report_time.h"
#include "cli/url/url.h"

namespace commands {

// The identifiers travel in the query here, whereas a restore puts them in its JSON body; this
// request has no body.
core::Result<http::Request> buildGetStatusRequest(const service::Info& serviceInfo,
                                                  const std::string& cfToken) {
  return NewLifecycleRequest(
      serviceInfo,
      {.method = "GET",
       .path = {"service_instances", serviceInfo.GUID, "status"},
       .query = url::EncodeQuery({{"plan_id", {serviceInfo.PlanUniqueID}},
                                  {"service_id", {serviceInfo.ServiceUniqueID}}}),
       .jsonBody = std::nullopt},
      cfToken);
}

// Msg is filled from the key "status". It serves both as the text of the "Status" column and as
// the source for guessing a missing operation type.
void Status::Bind(json::Fields& f) {
  f.Text("status", Msg);
  f.Int64("time", Time);
  f.Text("backup_id", BackupID);
  f.Text("reason", Reason);
  f.Text("target_timestamp", TargetTimestamp);
  f.Text("operation_type", OperationType);
}

// A received type is returned unchecked, even one Print has no columns for. The fallback looks at
// the start of the text only and minds the case: "A Backup is running" gives "backup", while
// "backup done" gives "noop".
std::string Status::getOperationType() const {
  if (!OperationType.empty()) return OperationType;
  const std::string_view msg = Msg;
  if (msg.starts_with("Backup") || msg.starts_with("A Backup")) return "backup";
  if (msg.starts_with("Restore") || msg.starts_with("A Restore")) return "restore";
  return "noop";
}

void Status::Print(std::ostream& w, const console::ReportSettings& settings) const {
  const std::string time = console::FormatReportTime(Time);
  const std::string type = getOperationType();
  StatusTable table;
  if (type == "backup") {
    table = {{"Backup ID", "Time of Backup", "Status", "Reason"}, {BackupID, time, Msg, Reason}};
  } else if (type == "restore" && TargetTimestamp.empty()) {
    table = {{"Backup ID", "Time of Restore", "Status", "Reason"}, {BackupID, time, Msg, Reason}};
  } else if (type == "restore") {
    table = {{"Target Timestamp", "Time of Restore", "Status", "Reason"},
             {TargetTimestamp, time, Msg, Reason}};
  } else {
    // Reached by "noop" and by any type other than the two above. The reason is the fixed text
    // "n/a", so a received Reason is not shown.
    table = {{"Status", "Reason"}, {Msg, "n/a"}};
  }
  PrintStatusReport(HeadingOf(Metadata, ServiceInstanceName), table, w, settings);
}

core::Result<Status> GetStatus(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                               http::HTTPClient& httpClient) {
  return getStatus(cfMetadata, serviceInfo, httpClient, Response{});
}

core::Result<Status> getStatus(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                               http::HTTPClient& httpClient, const ResponseParser& parser) {
  auto request = buildGetStatusRequest(serviceInfo, cfMetadata.Token);
  if (!request.ok()) return request.error();
  auto response = httpClient.Do(*request);
  if (!response.ok()) {
    // Only a failed exchange gets this prefix with the instance name; an answer that arrived but
    // was judged a failure is returned below with the parser's own message.
    return core::Wrap("failed to GET status for service instance \"" + serviceInfo.Name + "\"",
                      response.error());
  }
  Status record;
  // Bind registers neither of these members, so they are set from the arguments; Print needs both
  // for its heading.
  record.Metadata = cfMetadata;
  record.ServiceInstanceName = serviceInfo.Name;
  if (auto parsed = ParseReport(parser, *response, record); !parsed.ok()) return parsed.error();
  return record;
}

}  // namespace commands
