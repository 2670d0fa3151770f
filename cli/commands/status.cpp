#include "cli/commands/status.h"

#include "cli/url/url.h"

namespace commands {

core::Result<http::Request> buildGetStatusRequest(const service::Info& serviceInfo,
                                                  const std::string& cfToken) {
  if (!serviceInfo.KovoApiUrl) {
    return core::Wrap("failed to create http request", core::Fail("no lifecycle API URL"));
  }
  url::URL& api = *serviceInfo.KovoApiUrl;
  api.Path = url::JoinPath({api.Path, "service_instances", serviceInfo.GUID, "status"});
  api.RawPath.clear();
  api.RawQuery = url::EncodeQuery(
      {{"plan_id", {serviceInfo.PlanUniqueID}}, {"service_id", {serviceInfo.ServiceUniqueID}}});
  auto request = http::NewRequest("GET", api.String());
  if (!request.ok()) return core::Wrap("failed to create http request", request.error());
  request->Header.Set("Authorization", cfToken);
  return request;
}

}  // namespace commands
