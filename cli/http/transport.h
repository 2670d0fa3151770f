// The inner HTTP client on libcurl: one request at a time, redirects
// followed here rather than by curl so that each hop is checked, the
// "Authorization" field kept on the first request's origin only, and the
// proxy chosen by us for every hop. Failures read "%s %q: %s": the method as
// "Post"/"Get", the URL with its password shown as "***", the cause.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/core/result.h"
#include "cli/http/client.h"
#include "cli/url/url.h"

namespace http {

struct TransportOptions {
  bool skipTLSValidation = false;
  // Certificate file and directories replacing the system's roots ("" keeps them).
  std::string caFile;
  std::string caPath;
  // The proxy URL for a request URL, "" for a direct connection.
  std::function<std::string(const url::URL&)> proxy;
  // Asked before a redirect is followed; a failure ends the request.
  std::function<core::Status(const url::URL& next)> checkRedirect;
};

std::shared_ptr<Client> NewTransport(TransportOptions options);

// The "User-Agent" sent when a request sets none: "libcurl/<version>".
const std::string& DefaultUserAgent();

// "POST" -> "Post": how failures name the method.
std::string MethodOp(std::string_view method);

}  // namespace http
