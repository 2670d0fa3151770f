// The guarded HTTP client of the lifecycle API: every request whose URL has
// the scheme "http" is refused, before any connection is made, unless plain
// HTTP was allowed. Everything else goes to the inner client unchanged.
#pragma once

#include <memory>
#include <string>

#include "cli/core/result.h"
#include "cli/http/proxy.h"
#include "cli/http/request.h"
#include "cli/http/http_response.h"
#include "cli/url/url.h"

namespace http {

// What sends a request and gets its response: the operations send theirs
// through it, and the guarded client holds the inner client through it too.
class HTTPClient {
 public:
  virtual ~HTTPClient() = default;
  virtual core::Result<Response> Do(const Request& request) = 0;
};

// Refuses the scheme "http" unless allowed: "http is not allowed, url: %s".
core::Status Guard(const url::URL& target, bool allowUnencrypted);

class HTTP : public HTTPClient {
 public:
  HTTP(bool allowUnencrypted, std::shared_ptr<HTTPClient> client)
      : AllowUnencrypted(allowUnencrypted), client_(std::move(client)) {}

  core::Result<Response> Do(const Request& request) override;

  const bool AllowUnencrypted;

 private:
  std::shared_ptr<HTTPClient> client_;
};

// What the client of a run takes from the process's settings, read once at
// start-up.
struct ClientSettings {
  // The proxy variables.
  ProxyConfig proxies;
  // SSL_CERT_FILE and SSL_CERT_DIR, in place of the system's bundles and
  // certificate directories ("" keeps them).
  std::string caFile;
  std::string caPath;
  // The "User-Agent" of every request: "kovo/VERSION".
  std::string userAgent;
};

// The client of a run: TLS 1.2 only, HTTP/1.1, certificates checked against
// the system's roots (or the settings' files) unless skipTLSValidation,
// proxies as the settings give them, no time-outs, gzip, redirects followed
// up to the tenth, each guarded like the first request.
HTTP New(bool allowUnencrypted, bool skipTLSValidation, const ClientSettings& settings);

}  // namespace http
