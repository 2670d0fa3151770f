// The header fields a request goes out with, one set of rules for every
// platform: "Host" first, the caller's fields, the defaults the caller did
// not set, and on the wire the framing fields that are ours alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/http/header.h"
#include "cli/http/request.h"
#include "cli/url/url.h"

namespace http {

// The fields of one request in the order they are sent: "Host" first, the
// caller's fields, then the defaults the caller did not set ("User-Agent"
// as given, none when it is empty; Basic "Authorization" from the URL's user
// part; "Accept-Encoding: gzip" unless an encoding or a range was asked for).
Header RequestFields(const Request& request, std::string_view userAgent);

// The fields as written: the caller's "Content-Length", "Transfer-Encoding"
// and "Connection" left out (the length is the body's own), then
// "Content-Length" for a body (0 for a POST, PUT or PATCH without one),
// then "Proxy-Authorization" from `proxy`'s user part when a plain http
// request goes through it.
Header WireFields(const Header& fields, std::string_view method,
                  const std::optional<std::string>& body, const url::URL& target,
                  const url::URL* proxy);

// Basic credentials from a proxy URL's user part, "" without one.
std::string ProxyAuthorization(const url::URL& proxy);

// The "Host" value of a URL: its host and port, an IPv6 zone left out.
std::string HostField(const url::URL& u);

// The request target as it goes on the request line: path and query, or
// the absolute form for a plain http request through a proxy.
std::string RequestTarget(const url::URL& u, bool viaProxy);

std::string Base64(std::string_view in);

}  // namespace http
