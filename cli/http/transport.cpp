/*
 * Sends a request and follows its redirects in a loop, until a response needs no following or a
 * step fails. Each hop is checked, given its proxy and its ordered fields, and handed to the
 * platform's round tripper. The next hop takes its fields from the first request, while its URL is
 * resolved against the one just answered. A failure is returned with the method and a URL put
 * before its cause.
 */
#include "cli/http/transport.h"

#include <utility>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/http/redirect.h"
#include "cli/http/request_fields.h"

namespace http {
namespace {

// Most requests one Do makes; the redirect after the last one fails.
constexpr size_t kMaxRequests = 10;

class RedirectingClient : public HTTPClient {
 public:
  explicit RedirectingClient(TransportOptions options)
      : options_(std::move(options)), roundTripper_(NewRoundTripper(options_)) {}

  core::Result<Response> Do(const Request& request) override;

 private:
  // One round trip: a response whose head arrived, or the transport's cause.
  core::Result<Response> send(const Request& request);

  // Must stay declared before roundTripper_: members are initialised in declaration order, and the
  // round tripper is made from options_.
  TransportOptions options_;
  std::unique_ptr<RoundTripper> roundTripper_;
};

core::Result<Response> RedirectingClient::send(const Request& request) {
  const url::URL& u = request.URL;
  if (u.Scheme != "http" && u.Scheme != "https") {
    return core::Fail("unsupported protocol scheme " + core::Quote(u.Scheme));
  }
  if (u.Host.empty()) return core::Fail("http: no Host in request URL");
  // Runs before the proxy is chosen and anything is sent, so a bad field costs no connection.
  for (const auto& [name, value] : request.Header.Fields()) {
    if (!ValidHeaderFieldName(name)) {
      return core::Fail("net/http: invalid header field name " + core::Quote(name));
    }
    // The value is left out: it may be a secret.
    if (!ValidHeaderFieldValue(value)) {
      return core::Fail("net/http: invalid header field value for " + core::Quote(name));
    }
  }
  std::string proxy;
  // Without a chooser, proxy stays "", which means a direct connection.
  if (options_.proxy) {
    auto chosen = options_.proxy(u);
    if (!chosen.ok()) return chosen.error();
    proxy = std::move(chosen).value();
  }
  const RoundTrip trip{request.Method,
                       u,
                       RequestFields(request, options_.userAgent),
                       request.Body,
                       std::move(proxy),
                       request.ReadsBody};
  return roundTripper_->Send(trip);
}

core::Result<Response> RedirectingClient::Do(const Request& request) {
  // Taken from the first request, so a POST that a redirect turned into a GET still fails as
  // "Post".
  const std::string op = MethodOp(request.Method);
  auto failure = [&op](const std::string& urlText, const core::Error& cause) {
    return core::Fail(op + " " + core::Quote(urlText) + ": " + cause.message);
  };
  Request current = request;
  // Once false it stays false: going from origin A to B and back to A, the last hop still lacks
  // the credentials.
  bool sameOrigin = true;
  // sent counts the request about to go out: the tenth response is returned if it is final, but
  // fails if it is a redirect to follow.
  for (size_t sent = 1;; ++sent) {
    auto response = send(current);
    if (!response.ok()) return failure(current.URL.Shown(), response.error());
    RedirectPlan plan = RedirectBehavior(current.Method, response->StatusCode);
    if (!plan.follow) return response;
    auto location = response->Header.Get("Location");
    // A redirect status without a target goes to the caller as an ordinary response.
    if (!location || location->empty()) return response;
    auto next = ResolveLocation(current.URL, *location);
    if (!next.ok()) return failure(current.URL.Shown(), next.error());

    Request following;
    following.Method = plan.method;
    following.URL = std::move(next).value();
    if (plan.includeBody) following.Body = request.Body;
    following.ReadsBody = request.ReadsBody;
    // Credentials stay with the first request's origin; once a redirect leaves
    // it they are not sent again.
    sameOrigin = sameOrigin && SameOrigin(request.URL, following.URL);
    for (const auto& [name, value] : request.Header.Fields()) {
      bool credential = name == "Authorization" || name == "Www-Authenticate" || name == "Cookie" ||
                        name == "Cookie2";
      if (!credential || sameOrigin) following.Header.Add(name, value);
    }
    // Comes after the copy above; when RefererFor gives "", a Referer the caller set itself stays
    // as copied.
    if (std::string referer = RefererFor(current.URL, following.URL); !referer.empty()) {
      following.Header.Set("Referer", referer);
    }
    // The Location text is named as it came, its password hidden.
    const std::string shown = url::ShownText(*location);
    // Tested before checkRedirect, so the hook is not asked about a hop that will not be made.
    if (sent >= kMaxRequests) return failure(shown, core::Fail("stopped after 10 redirects"));
    if (options_.checkRedirect) {
      if (auto refused = options_.checkRedirect(following.URL); !refused.ok()) {
        return failure(shown, refused.error());
      }
    }
    current = std::move(following);
  }
}

}  // namespace

// The first letter is kept as given, so "get" stays "get"; an empty method counts as GET.
std::string MethodOp(std::string_view method) {
  if (method.empty()) return "Get";
  std::string out(method);
  for (size_t i = 1; i < out.size(); ++i) out[i] = core::ascii::ToLower(out[i]);
  return out;
}

std::shared_ptr<HTTPClient> NewTransport(TransportOptions options) {
  return std::make_shared<RedirectingClient>(std::move(options));
}

}  // namespace http
