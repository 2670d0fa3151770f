#include "cli/commands/backup.h"

#include "cli/commands/lifecycle_request.h"
#include "cli/json/json.h"

namespace commands {

core::Result<http::Request> buildBackupRequest(const service::Info& serviceInfo,
                                               const std::string& cfToken) {
  std::string body = "{\"plan_id\": \"" + json::EscapeRequired(serviceInfo.PlanUniqueID) +
                     "\", \"service_id\": \"" + json::EscapeRequired(serviceInfo.ServiceUniqueID) +
                     "\"}";
  return NewLifecycleRequest(serviceInfo,
                             {.method = "POST",
                              .path = {"service_instances", serviceInfo.GUID, "backup"},
                              .query = std::nullopt,
                              .jsonBody = std::move(body)},
                             cfToken);
}

core::Status Backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient) {
  return backup(cfMetadata, serviceInfo, httpClient, Response{});
}

core::Status backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient, const ResponseParser& parser) {
  auto request = buildBackupRequest(serviceInfo, cfMetadata.Token);
  if (!request.ok()) return request.error();
  return SendAndJudge(*request, httpClient, parser);
}

}  // namespace commands
