#include "cli/commands/backup.h"

#include "cli/json/json.h"
#include "cli/url/url.h"

namespace commands {

core::Result<http::Request> buildBackupRequest(const service::Info& serviceInfo,
                                               const std::string& cfToken) {
  if (!serviceInfo.KovoApiUrl) {
    return core::Wrap("failed to create http request", core::Fail("no lifecycle API URL"));
  }
  url::URL& api = *serviceInfo.KovoApiUrl;
  api.Path = url::JoinPath({api.Path, "service_instances", serviceInfo.GUID, "backup"});
  api.RawPath.clear();
  std::string body = "{\"plan_id\": \"" + json::EscapeRequired(serviceInfo.PlanUniqueID) +
                     "\", \"service_id\": \"" + json::EscapeRequired(serviceInfo.ServiceUniqueID) +
                     "\"}";
  auto request = http::NewRequest("POST", api.String(), std::move(body));
  if (!request.ok()) return core::Wrap("failed to create http request", request.error());
  request->Header.Set("Content-Type", "application/json");
  request->Header.Set("Authorization", cfToken);
  return request;
}

core::Status Backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient) {
  return backup(cfMetadata, serviceInfo, httpClient, Response{});
}

core::Status backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient, const ResponseParser& parser) {
  auto request = buildBackupRequest(serviceInfo, cfMetadata.Token);
  if (!request.ok()) return request.error();
  // The answer to an accepted request is not read; only a failure's body is.
  request->ReadsBody = [](int status) { return status != 200; };
  auto response = httpClient.Do(*request);
  if (!response.ok()) {
    return core::Wrap("http client failed request for " + request->URL.Shown(), response.error());
  }
  return parser.Parse(*response, nullptr);
}

}  // namespace commands
