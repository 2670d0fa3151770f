/*
 * Puts together a client from the environment's certificate and proxy settings and keeps it off
 * unencrypted URLs. Guard runs before a request reaches the transport and is also handed over as
 * the redirect check, so both follow one rule.
 */
#include "cli/http/client.h"

#include <utility>

#include "cli/core/environment.h"
#include "cli/http/proxy.h"
#include "cli/http/transport.h"
#include "kovo_version.h"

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

HTTP New(bool allowUnencrypted, bool skipTLSValidation) {
  TransportOptions options;
  options.skipTLSValidation = skipTLSValidation;
  options.userAgent = std::string("kovo/") + build_info::kVersion;
  if (auto file = core::GetEnv("SSL_CERT_FILE")) options.caFile = std::move(*file);
  if (auto dir = core::GetEnv("SSL_CERT_DIR")) options.caPath = std::move(*dir);
  // The environment is consulted at each call of this function, not once in New.
  options.proxy = [](const url::URL& target) { return EnvironmentProxy().ProxyFor(target); };
  // Captured by value, since the function outlives this call's parameters.
  options.checkRedirect = [allowUnencrypted](const url::URL& next) {
    return Guard(next, allowUnencrypted);
  };
  return HTTP(allowUnencrypted, NewTransport(std::move(options)));
}

}  // namespace http
