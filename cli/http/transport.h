// The inner HTTP client: one request at a time, redirects followed here so
// that each one is checked, the "Authorization" field kept on the first
// request's origin only, the proxy chosen by us for every round trip, and
// the fields of each put in order (request_fields.h) before the platform's
// round tripper (round_trip.h) writes them. Failures read "%s %q: %s": the
// method as "Post"/"Get", the URL as messages show it (url::ShownText:
// password as "***", cut past 2 KiB), the cause.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/guarded_client.h"
#include "cli/http/round_trip.h"
#include "cli/url/url.h"

namespace http {

struct TransportOptions : ConnectionSettings {
  // The proxy URL for a request URL, "" for a direct connection; a failure
  // (a proxy setting that does not parse) ends the request.
  std::function<core::Result<std::string>(const url::URL&)> proxy;
  // Asked before a redirect is followed; a failure ends the request.
  std::function<core::Status(const url::URL& next)> checkRedirect;
  // The "User-Agent" of a request that names none ("" sends none).
  std::string userAgent;
};

std::shared_ptr<HTTPClient> NewTransport(TransportOptions options);

// "POST" -> "Post": how failures name the method.
std::string MethodOp(std::string_view method);

}  // namespace http
