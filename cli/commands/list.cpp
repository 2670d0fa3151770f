#include "cli/commands/list.h"

#include "cli/url/url.h"

namespace commands {

core::Result<http::Request> buildListBackupsRequest(const service::Info& serviceInfo,
                                                    const std::string& cfToken, int64_t limit) {
  if (!serviceInfo.KovoApiUrl) {
    return core::Wrap("failed to create http request", core::Fail("no lifecycle API URL"));
  }
  url::URL& api = *serviceInfo.KovoApiUrl;
  api.Path = url::JoinPath({api.Path, "backups"});
  api.RawPath.clear();
  api.RawQuery = url::EncodeQuery(
      {{"limit", {std::to_string(limit)}}, {"service_instance_guid", {serviceInfo.GUID}}});
  auto request = http::NewRequest("GET", api.String());
  if (!request.ok()) return core::Wrap("failed to create http request", request.error());
  request->Header.Set("Authorization", cfToken);
  return request;
}

}  // namespace commands
