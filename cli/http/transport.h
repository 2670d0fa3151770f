// The inner HTTP client: one request at a time, redirects followed here so
// that each hop is checked, the "Authorization" field kept on the first
// request's origin only, the proxy chosen by us for every hop, and the
// header fields of each hop put in order before the platform's hop sender
// writes them (hop.h). Failures read "%s %q: %s": the method as
// "Post"/"Get", the URL as messages show it (url::ShownText: password as
// "***", cut past 2 KiB), the cause.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/client.h"
#include "cli/http/header.h"
#include "cli/http/request.h"
#include "cli/url/url.h"

namespace http {

struct TransportOptions {
  bool skipTLSValidation = false;
  // Certificate file and directories replacing the system's roots ("" keeps them).
  std::string caFile;
  std::string caPath;
  // The proxy URL for a request URL, "" for a direct connection; a failure
  // (a proxy setting that does not parse) ends the request.
  std::function<core::Result<std::string>(const url::URL&)> proxy;
  // Asked before a redirect is followed; a failure ends the request.
  std::function<core::Status(const url::URL& next)> checkRedirect;
};

std::shared_ptr<Client> NewTransport(TransportOptions options);

// The "User-Agent" sent when a request sets none: "kovo/<version>".
const std::string& DefaultUserAgent();

// The fields of one hop in the order they are sent: "Host" first, the
// caller's fields, then the defaults the caller did not set ("User-Agent",
// Basic "Authorization" from the URL's user part, "Accept-Encoding: gzip"
// unless an encoding or a range was asked for).
Header RequestFields(const Request& request);

// The "Host" value of a URL: its host and port, an IPv6 zone left out.
std::string HostField(const url::URL& u);

std::string Base64(std::string_view in);

// "POST" -> "Post": how failures name the method.
std::string MethodOp(std::string_view method);

}  // namespace http
