// Reading the state of an instance's last operation: the GET request to
// "service_instances/GUID/status" below the lifecycle API's base path, with
// the plan and service identifiers in the query; the answer and its report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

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
// by "plan_id=...&service_id=...".
core::Result<http::Request> buildGetStatusRequest(const service::Info& serviceInfo,
                                                  const std::string& cfToken);

// The status body together with the context of the report. The context is
// not read from the body: the heading always names the real instance and
// user. Time is in seconds since 1970-01-01 00:00:00 UTC.
struct Status {
  std::string Msg;
  int64_t Time = 0;
  cf::Metadata Metadata;
  std::string ServiceInstanceName;
  std::string BackupID;
  std::string Reason;
  std::string TargetTimestamp;
  std::string OperationType;

  void Bind(json::Fields& f);

  // The operation the status is about: OperationType as received when
  // given, else "backup" or "restore" from the start of Msg, else "noop".
  std::string GetOperationType() const { return getOperationType(); }

  // The heading and a one-row table whose columns follow the operation
  // type (report_view.h); the token never reaches the view.
  void Print(std::ostream& w, const console::ReportSettings& settings) const;

 private:
  std::string getOperationType() const;
};

core::Result<Status> GetStatus(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                               http::HTTPClient& httpClient);
core::Result<Status> getStatus(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                               http::HTTPClient& httpClient, const ResponseParser& parser);

}  // namespace commands
