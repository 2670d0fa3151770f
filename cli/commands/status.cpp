#include "cli/commands/status.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "cli/commands/context_members.h"
#include "cli/commands/lifecycle_request.h"
#include "cli/console/report.h"
#include "cli/console/report_time.h"
#include "cli/url/url.h"

namespace commands {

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

void Status::Bind(json::Fields& f) {
  f.Text("status", Msg);
  f.Int64("time", Time);
  f.Text("backup_id", BackupID);
  f.Text("reason", Reason);
  f.Text("target_timestamp", TargetTimestamp);
  f.Text("operation_type", OperationType);
}

std::string Status::getOperationType() const {
  if (!OperationType.empty()) return OperationType;
  const std::string_view msg = Msg;
  if (msg.starts_with("Backup") || msg.starts_with("A Backup")) return "backup";
  if (msg.starts_with("Restore") || msg.starts_with("A Restore")) return "restore";
  return "noop";
}

void Status::Print(std::ostream& w) const {
  console::ReportConsole ui(w);
  ui.WriteLine("Getting status of service instance %s in org %s / space %s as %s...",
               ui.Highlight(ServiceInstanceName), ui.Highlight(Metadata.Org),
               ui.Highlight(Metadata.Space), ui.Highlight(Metadata.User));
  const std::string time = console::FormatReportTime(Time);
  const std::string type = getOperationType();
  std::vector<std::string> headers;
  std::vector<std::string> row;
  if (type == "backup") {
    headers = {"Backup ID", "Time of Backup", "Status", "Reason"};
    row = {BackupID, time, Msg, Reason};
  } else if (type == "restore" && TargetTimestamp.empty()) {
    headers = {"Backup ID", "Time of Restore", "Status", "Reason"};
    row = {BackupID, time, Msg, Reason};
  } else if (type == "restore") {
    headers = {"Target Timestamp", "Time of Restore", "Status", "Reason"};
    row = {TargetTimestamp, time, Msg, Reason};
  } else {
    headers = {"Status", "Reason"};
    row = {Msg, "n/a"};
  }
  auto table = ui.NewTable(std::move(headers));
  table.AddRow(std::move(row));
  table.Render();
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
    return core::Wrap("failed to GET status for service instance \"" + serviceInfo.Name + "\"",
                      response.error());
  }
  Status record;
  record.Metadata = cfMetadata;
  record.ServiceInstanceName = serviceInfo.Name;
  if (auto parsed = ParseReport(parser, *response, record); !parsed.ok()) return parsed.error();
  return record;
}

}  // namespace commands
