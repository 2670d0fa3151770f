/*
 * Turns a LifecycleCall into an authorised request and, for calls whose success has no body to
 * read, sends it and lets the parser judge. NewLifecycleRequest changes the URL object behind
 * serviceInfo, so the caller sees the joined URL afterwards.
 */
#include "cli/commands/lifecycle_request.h"

#include <utility>

#include "cli/url/url.h"

namespace commands {

core::Result<http::Request> NewLifecycleRequest(const service::Info& serviceInfo,
                                                LifecycleCall call, const std::string& cfToken) {
  if (!serviceInfo.KovoApiUrl) {
    return core::Wrap("failed to create http request", core::Fail("no lifecycle API URL"));
  }
  url::URL& api = *serviceInfo.KovoApiUrl;
  // With the base path in front, "/v1" and {"backups"} join to "/v1/backups".
  call.path.insert(call.path.begin(), api.Path);
  api.Path = url::JoinPath(call.path);
  // A raw path kept from the base would no longer match the new Path.
  api.RawPath.clear();
  if (call.query) api.RawQuery = std::move(*call.query);
  const bool json = call.jsonBody.has_value();
  auto request = http::NewRequest(call.method, api.String(), std::move(call.jsonBody));
  if (!request.ok()) return core::Wrap("failed to create http request", request.error());
  if (json) request->Header.Set("Content-Type", "application/json");
  request->Header.Set("Authorization", cfToken);
  return request;
}

core::Status SendAndJudge(http::Request& request, http::HTTPClient& httpClient,
                          const ResponseParser& parser) {
  // Must be set before Do, which receives the request with this rule in it.
  request.ReadsBody = [](int status) { return status != 200; };
  auto response = httpClient.Do(request);
  if (!response.ok()) {
    return core::Wrap("http client failed request for " + request.URL.Shown(), response.error());
  }
  return parser.Parse(*response, nullptr);
}

}  // namespace commands
