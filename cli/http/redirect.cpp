#include "cli/http/redirect.h"

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/url/port.h"

namespace http {

RedirectPlan RedirectBehavior(std::string_view method, int status) {
  RedirectPlan plan;
  switch (status) {
    case 301:
    case 302:
    case 303:
      plan.follow = true;
      plan.method = (method == "GET" || method == "HEAD") ? std::string(method) : "GET";
      break;
    case 307:
    case 308:
      plan.follow = true;
      plan.method = std::string(method);
      plan.includeBody = true;
      break;
    default:
      break;
  }
  return plan;
}

core::Result<url::URL> ResolveLocation(const url::URL& base, std::string_view location) {
  auto parsed = url::ParseShown(location);
  if (!parsed.ok()) {
    return core::Fail("failed to parse Location header " + core::Quote(url::ShownText(location)) +
                      ": " + parsed.error().message);
  }
  return url::ResolveReference(base, *parsed);
}

bool SameOrigin(const url::URL& a, const url::URL& b) {
  return a.Scheme == b.Scheme && core::ascii::EqualFold(a.Hostname(), b.Hostname()) &&
         url::PortOrDefault(a) == url::PortOrDefault(b);
}

std::string RefererFor(const url::URL& previous, const url::URL& next) {
  if (previous.Scheme == "https" && next.Scheme == "http") return "";
  url::URL copy = previous;
  copy.User.reset();
  return copy.String();
}

}  // namespace http
