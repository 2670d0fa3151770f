#include "cli/http/guarded_client.h"

#include <utility>

#include "cli/http/proxy.h"
#include "cli/http/transport.h"

namespace http {

core::Status Guard(const url::URL& target, bool allowUnencrypted) {
  if (target.Scheme == "http" && !allowUnencrypted) {
    return core::Fail("http is not allowed, url: " + target.Shown());
  }
  return {};
}

core::Result<Response> HTTP::Do(const Request& request) {
  if (auto refused = Guard(request.URL, AllowUnencrypted); !refused.ok()) return refused.error();
  return client_->Do(request);
}

HTTP New(bool allowUnencrypted, bool skipTLSValidation, const ClientSettings& settings) {
  TransportOptions options;
  options.skipTLSValidation = skipTLSValidation;
  options.userAgent = settings.userAgent;
  options.caFile = settings.caFile;
  options.caPath = settings.caPath;
  auto proxies = std::make_shared<const ProxySelector>(settings.proxies);
  options.proxy = [proxies](const url::URL& target) { return proxies->ProxyFor(target); };
  options.checkRedirect = [allowUnencrypted](const url::URL& next) {
    return Guard(next, allowUnencrypted);
  };
  return HTTP(allowUnencrypted, NewTransport(std::move(options)));
}

}  // namespace http
