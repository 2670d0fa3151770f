// Listing the backups of an instance: the GET request to "backups" below the
// lifecycle API's base path, with the limit and the instance in the query;
// the answer sorted newest first and its report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cf/metadata.h"
#include "cli/commands/response.h"
#include "cli/console/report.h"
#include "cli/core/result.h"
#include "cli/http/guarded_client.h"
#include "cli/http/request.h"
#include "cli/json/json.h"
#include "cli/service/info.h"

namespace commands {

// Joins the path onto serviceInfo.KovoApiUrl in place and replaces its query
// by "limit=N&service_instance_guid=GUID".
core::Result<http::Request> buildListBackupsRequest(const service::Info& serviceInfo,
                                                    const std::string& cfToken, int64_t limit);

// One backup as the lifecycle API reports it; Timestamp in seconds since
// 1970-01-01 00:00:00 UTC.
struct BackupData {
  std::string ID;
  int64_t Timestamp = 0;

  void Bind(json::Fields& f);
};

// The listing body together with the context of the report. Only "backups"
// is read from the body: the context comes from this program alone, so a
// body can never change the names shown in the heading.
struct Backups {
  std::vector<BackupData> Backups;
  cf::Metadata Metadata;
  std::string ServiceInstanceName;

  void Bind(json::Fields& f);

  // The heading and the "Backup ID" / "Time of Backup" table, in the order
  // held (report_view.h); the token never reaches the view.
  void Print(std::ostream& w, const console::ReportSettings& settings) const;
};

// Sends the listing request and gives the backups newest first. Every
// entry the server sent is kept, whatever the limit.
core::Result<Backups> ListBackups(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                                  int64_t limit, http::HTTPClient& httpClient);
core::Result<Backups> listBackups(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                                  int64_t limit, http::HTTPClient& httpClient,
                                  const ResponseParser& parser);

}  // namespace commands
