/*
 * Builds the POST that starts a backup, then has it sent and judged. Backup fills in a Response as
 * the parser and forwards to backup, which builds the request first and goes on to SendAndJudge
 * only when that worked. Building rewrites the URL that serviceInfo points to, so building twice
 * from one Info would join the path twice.
 */
#include "cli/commands/backup.h"

#include "cli/commands/lifecycle_request.h"
#include "cli/json/json.h"

namespace commands {

core::Result<http::Request> buildBackupRequest(const service::Info& serviceInfo,
                                               const std::string& cfToken) {
  // Laid out as a format text gives it: a space after each colon and comma.
  json::ObjectWriter body(json::ObjectWriter::Style::kFormatted);
  body.Text("plan_id", serviceInfo.PlanUniqueID);
  body.Text("service_id", serviceInfo.ServiceUniqueID);
  return NewLifecycleRequest(serviceInfo,
                             {.method = "POST",
                              .path = {"service_instances", serviceInfo.GUID, "backup"},
                              .query = std::nullopt,
                              .jsonBody = body.Finish()},
                             cfToken);
}

core::Status Backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient) {
  return backup(cfMetadata, serviceInfo, httpClient, Response{});
}

core::Status backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient, const ResponseParser& parser) {
  auto request = buildBackupRequest(serviceInfo, cfMetadata.Token);
  // Returning here keeps the builder's message unchanged and leaves the client unused.
  if (!request.ok()) return request.error();
  return SendAndJudge(*request, httpClient, parser);
}

}  // namespace commands
