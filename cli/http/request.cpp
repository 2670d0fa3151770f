#include "cli/http/request.h"

#include <utility>

#include "cli/core/quote.h"

namespace http {

core::Result<Request> NewRequest(std::string_view method, std::string_view urlText,
                                 std::optional<std::string> body) {
  if (method.empty()) method = "GET";
  if (!ValidHeaderFieldName(method)) {
    return core::Fail("net/http: invalid method " + core::Quote(method));
  }
  auto parsed = url::ParseShown(urlText);
  if (!parsed.ok()) return parsed.error();
  Request req;
  req.Method = std::string(method);
  req.URL = std::move(parsed).value();
  // "host:" means the scheme's default port.
  if (!req.URL.Host.empty() && req.URL.Host.back() == ':') req.URL.Host.pop_back();
  req.Body = std::move(body);
  return req;
}

}  // namespace http
