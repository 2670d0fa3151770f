#include "cli/http/transport.h"

#include <utility>

#include "cli/core/quote.h"
#include "cli/http/hop.h"
#include "cli/http/redirect.h"
#include "kovo_version.h"

namespace http {
namespace {

// Most hops a request makes; the redirect after the last one fails.
constexpr size_t kMaxRequests = 10;

// The request target as it goes on the request line.
std::string requestURI(const url::URL& u) {
  std::string out = u.Opaque;
  if (out.empty()) {
    out = u.EscapedPath();
    if (out.empty()) out = "/";
  } else if (out.rfind("//", 0) == 0) {
    out = u.Scheme + ":" + out;
  }
  if (u.ForceQuery || !u.RawQuery.empty()) out += "?" + u.RawQuery;
  return out;
}

class HopClient : public Client {
 public:
  explicit HopClient(TransportOptions options)
      : options_(std::move(options)), sender_(NewHopSender(options_)) {}

  core::Result<Response> Do(const Request& request) override;

 private:
  // One hop: a response whose headers arrived, or the transport's cause.
  core::Result<Response> send(const Request& hop);

  TransportOptions options_;
  std::unique_ptr<HopSender> sender_;
};

core::Result<Response> HopClient::send(const Request& request) {
  const url::URL& u = request.URL;
  if (u.Scheme != "http" && u.Scheme != "https") {
    return core::Fail("unsupported protocol scheme " + core::Quote(u.Scheme));
  }
  if (u.Host.empty()) return core::Fail("http: no Host in request URL");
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
  if (options_.proxy) {
    auto chosen = options_.proxy(u);
    if (!chosen.ok()) return chosen.error();
    proxy = std::move(chosen).value();
  }
  Hop hop{request.Method, u, requestURI(u), {}, request.Body, std::move(proxy), request.ReadsBody};
  if (!hop.proxy.empty() && u.Scheme == "http") hop.target = u.Scheme + "://" + u.Host + hop.target;
  hop.fields = RequestFields(request);
  return sender_->Send(hop);
}

core::Result<Response> HopClient::Do(const Request& request) {
  const std::string op = MethodOp(request.Method);
  auto failure = [&op](const std::string& urlText, const core::Error& cause) {
    return core::Fail(op + " " + core::Quote(urlText) + ": " + cause.message);
  };
  Request hop = request;
  bool sameOrigin = true;
  for (size_t sent = 1;; ++sent) {
    auto response = send(hop);
    if (!response.ok()) return failure(hop.URL.Shown(), response.error());
    RedirectPlan plan = RedirectBehavior(hop.Method, response->StatusCode);
    if (!plan.follow) return response;
    auto location = response->Header.Get("Location");
    if (!location || location->empty()) return response;
    auto next = ResolveLocation(hop.URL, *location);
    if (!next.ok()) return failure(hop.URL.Shown(), next.error());

    Request following;
    following.Method = plan.method;
    following.URL = std::move(next).value();
    if (plan.includeBody) following.Body = request.Body;
    following.ReadsBody = request.ReadsBody;
    // Credentials stay with the first request's origin; once a hop leaves
    // it they are not sent again.
    sameOrigin = sameOrigin && SameOrigin(request.URL, following.URL);
    for (const auto& [name, value] : request.Header.Fields()) {
      bool credential = name == "Authorization" || name == "Www-Authenticate" || name == "Cookie" ||
                        name == "Cookie2";
      if (!credential || sameOrigin) following.Header.Add(name, value);
    }
    if (std::string referer = RefererFor(hop.URL, following.URL); !referer.empty()) {
      following.Header.Set("Referer", referer);
    }
    // The Location text is named as it came, its password hidden.
    const std::string shown = url::ShownText(*location);
    if (sent >= kMaxRequests) return failure(shown, core::Fail("stopped after 10 redirects"));
    if (options_.checkRedirect) {
      if (auto refused = options_.checkRedirect(following.URL); !refused.ok()) {
        return failure(shown, refused.error());
      }
    }
    hop = std::move(following);
  }
}

}  // namespace

std::string Base64(std::string_view in) {
  static const char* const table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v =
        (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string HostField(const url::URL& u) {
  std::string host = u.Host;
  // An IPv6 zone names an interface of this machine: it means nothing to the server.
  if (!host.empty() && host.front() == '[') {
    auto zone = host.find('%');
    auto close = host.find(']');
    if (zone != std::string::npos && close != std::string::npos && zone < close) {
      host.erase(zone, close - zone);
    }
  }
  return host;
}

Header RequestFields(const Request& request) {
  const url::URL& u = request.URL;
  Header fields;
  fields.Set("Host", HostField(u));
  for (const auto& [name, value] : request.Header.Fields()) {
    if (name != "Host") fields.Add(name, value);
  }
  // The client names itself unless the caller did.
  if (!request.Header.Get("User-Agent")) fields.Set("User-Agent", DefaultUserAgent());
  if (u.User && !request.Header.Get("Authorization")) {
    fields.Set("Authorization", "Basic " + Base64(u.User->username + ":" + u.User->password));
  }
  // Compressed answers are asked for unless the caller chose an encoding or a range.
  if (!request.Header.Get("Accept-Encoding") && !request.Header.Get("Range")) {
    fields.Set("Accept-Encoding", "gzip");
  }
  return fields;
}

std::string MethodOp(std::string_view method) {
  if (method.empty()) return "Get";
  std::string out(method);
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
  }
  return out;
}

const std::string& DefaultUserAgent() {
  static const std::string agent = std::string("kovo/") + build_info::kVersion;
  return agent;
}

std::shared_ptr<Client> NewTransport(TransportOptions options) {
  return std::make_shared<HopClient>(std::move(options));
}

}  // namespace http
