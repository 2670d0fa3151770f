// The rules for following a redirect: where it leads, with which method and
// body, and which header fields go along.
#pragma once

#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/url/url.h"

namespace http {

// Whether and how a response with this status is followed: 301, 302 and 303
// turn every method but GET and HEAD into GET without a body; 307 and 308
// keep method and body.
struct RedirectPlan {
  bool follow = false;
  std::string method;
  bool includeBody = false;
};
RedirectPlan RedirectBehavior(std::string_view method, int status);

// The Location value resolved against the URL of the request that got it,
// dot segments removed. Fails with "failed to parse Location header %q: %v",
// the text shown as url::ShownText shows it.
core::Result<url::URL> ResolveLocation(const url::URL& base, std::string_view location);

// Same scheme, host name (ignoring case) and port (the scheme's default
// when none is given).
bool SameOrigin(const url::URL& a, const url::URL& b);

// The Referer for the next request: the previous URL without its user part, or
// "" when going from https to http.
std::string RefererFor(const url::URL& previous, const url::URL& next);

}  // namespace http
