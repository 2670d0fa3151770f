// Windows half of the round trip: one request through the system's WinHTTP.
// TLS 1.2 only, HTTP/1.1, no redirects, cookies, automatic proxy detection
// or time-outs of WinHTTP's own; our proxy for each request as a named
// proxy; the fields written by the same rules as on every platform, the
// head read by the shared head reader from WinHTTP's raw header block, the
// body read only when wanted, through the shared body reader.
#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/core/utf8.h"
#include "cli/http/request_fields.h"
#include "cli/http/round_trip.h"
#include "cli/http/winhttp_cause.h"
#include "cli/net/domain_name.h"
#include "cli/net/host_form.h"
#include "cli/url/port.h"

namespace http {
namespace {

// Bytes as UTF-16 code units one for one: what the wire carries passes
// through unchanged (WinHTTP writes such units back as single bytes).
std::wstring Widen(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

// UTF-16 from WinHTTP back to bytes: units below 256 as single bytes (the
// wire's own), anything else as UTF-8.
std::string Narrow(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0x100) {
      out.push_back(static_cast<char>(c));
    } else {
      core::utf8::Append(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

struct HandleCloser {
  void operator()(void* h) const {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// What the secure-failure notice reports about the certificate.
struct Notice {
  DWORD secureFlags = 0;
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0) return;
  if (info != nullptr && length >= sizeof(DWORD)) {
    reinterpret_cast<Notice*>(context)->secureFlags |= *static_cast<DWORD*>(info);
  }
}

// The proxy of a round trip as WinHTTP names it ("host:port"), "" for none.
// WinHTTP speaks to proxies on plain HTTP only.
core::Result<std::string> ProxyServer(const std::string& proxyURL) {
  if (proxyURL.empty()) return std::string();
  auto proxy = url::ParseShown(proxyURL);
  if (!proxy.ok()) return core::Fail("proxyconnect: " + proxy.error().message);
  if (proxy->Scheme != "http") {
    return core::Fail("proxyconnect: proxy scheme \"" + proxy->Scheme +
                      "\" is not supported on Windows");
  }
  const std::string port = url::PortOrDefault(*proxy);
  if (!url::PortNumber(port)) {
    return core::Wrap("proxy " + proxy->Shown(), url::InvalidPort(port));
  }
  // WinHTTP would read "010.0.0.1" or "127.1" as an address.
  if (auto refused = net::RefuseAddressLikeName(proxy->Hostname(), "WinHTTP"); !refused.ok()) {
    return core::Wrap("proxy " + proxy->Shown(), refused.error());
  }
  if (auto refused = net::RefuseOddName(proxy->Hostname()); !refused.ok()) {
    return core::Wrap("proxy " + proxy->Shown(), refused.error());
  }
  return proxy->Hostname() + ":" + port;
}

// WinHTTP's body stream (chunks already undone) as a byte source.
class WinHttpSource : public ByteSource {
 public:
  WinHttpSource(HINTERNET request, std::string address)
      : request_(request), address_(std::move(address)) {}
  core::Result<size_t> ReadSome(char* into, size_t room) override {
    DWORD got = 0;
    if (!WinHttpReadData(request_, into, static_cast<DWORD>(room), &got)) {
      return core::Fail(WinHttpCause(GetLastError(), 0, address_));
    }
    return static_cast<size_t>(got);
  }

 private:
  HINTERNET request_;
  std::string address_;
};

class WinHttpRoundTripper : public RoundTripper {
 public:
  explicit WinHttpRoundTripper(const ConnectionSettings& settings) : settings_(settings) {}

  core::Result<Response> Send(const RoundTrip& trip) override;

 private:
  // The session for one proxy ("" for none), opened on first use and kept
  // for the process's connections. A session names its proxy: Wine's WinHTTP
  // does not take a proxy per request.
  core::Result<HINTERNET> session(const std::string& proxyServer);
  // A request handle on a connection to the URL's server, set up as every
  // request is: no cookies or redirects, certificate checks as settled.
  // Failures name `address` ("host:port").
  core::Result<Handle> open(HINTERNET connection, const RoundTrip& trip, Notice& notice,
                            const std::string& address);
  // Offers the proxy's credentials, if any, and adds the request's fields
  // in their wire order.
  static core::Status addFields(HINTERNET r, const RoundTrip& trip, const std::string& address);
  // The answer after the request was sent: its head, an interim answer
  // followed to the real one, and the body as the trip reads it.
  static core::Result<Response> receive(HINTERNET r, const RoundTrip& trip,
                                        const std::string& address);

  ConnectionSettings settings_;
  std::map<std::string, Handle> sessions_;
};

core::Result<HINTERNET> WinHttpRoundTripper::session(const std::string& proxyServer) {
  if (auto found = sessions_.find(proxyServer); found != sessions_.end()) {
    return found->second.get();
  }
  // No agent text (the fields carry "User-Agent"), no proxy detection, no bypass list.
  const std::wstring server = Widen(proxyServer);
  Handle s(proxyServer.empty() ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)
                               : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                             server.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
  if (!s) return core::Fail(WinHttpCause(GetLastError(), 0, ""));
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(s.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols) ||
      !WinHttpSetOption(s.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never) ||
      // 0: no limit on name resolution, connecting, sending or receiving.
      !WinHttpSetTimeouts(s.get(), 0, 0, 0, 0)) {
    return core::Fail(WinHttpCause(GetLastError(), 0, ""));
  }
  // The header limit of every platform, and at most as much drained from a
  // body nobody reads. Wine's WinHTTP does not enforce the header limit.
  DWORD headerLimit = DWORD{1} << 20;
  DWORD drainLimit = DWORD{1} << 20;
  WinHttpSetOption(s.get(), WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headerLimit,
                   sizeof headerLimit);
  WinHttpSetOption(s.get(), WINHTTP_OPTION_MAX_RESPONSE_DRAIN_SIZE, &drainLimit, sizeof drainLimit);
  // TCP keepalive as Go's dialer sets it (probes after 15 s of silence, then
  // every 15 s), where WinHTTP offers it (Windows 10 2004 and later).
  struct {
    ULONG on;
    ULONG idleMs;
    ULONG intervalMs;
  } keepAlive{1, 15000, 15000};
  constexpr DWORD kTcpKeepAliveOption = 152;
  WinHttpSetOption(s.get(), kTcpKeepAliveOption, &keepAlive, sizeof keepAlive);
  HINTERNET handle = s.get();
  sessions_.emplace(proxyServer, std::move(s));
  return handle;
}

core::Result<Handle> WinHttpRoundTripper::open(HINTERNET connection, const RoundTrip& trip,
                                               Notice& notice, const std::string& address) {
  auto fail = [&address] { return core::Fail(WinHttpCause(GetLastError(), 0, address)); };
  const bool secure = trip.url.Scheme == "https";
  const std::wstring method = Widen(trip.method.empty() ? "GET" : trip.method);
  // WinHTTP writes the absolute form itself when the request goes through a proxy.
  const std::wstring object = Widen(RequestTarget(trip.url, false));
  // The target goes out as written: already escaped by the URL's renderer.
  const DWORD flags = (secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  Handle request(WinHttpOpenRequest(connection, method.c_str(), object.c_str(), L"HTTP/1.1",
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return fail();
  HINTERNET r = request.get();
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&notice);
  WinHttpSetOption(r, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(r, OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  // Cookies and responses to authentication challenges are the caller's business.
  DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
  if (secure && settings_.skipTLSValidation) {
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                   SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    if (!WinHttpSetOption(r, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore)) {
      return fail();
    }
  }
  return request;
}

// The proxy's credentials from its URL, offered to the proxy's challenge
// (a plain request carries them in its fields too, see WireFields).
void offerProxyCredentials(HINTERNET request, const url::URL& proxy) {
  if (!proxy.User) return;
  std::wstring user = Widen(proxy.User->username);
  std::wstring password = Widen(proxy.User->password);
  WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(),
                   static_cast<DWORD>(user.size()));
  WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                   static_cast<DWORD>(password.size()));
}

// The response's head from WinHTTP's raw header block.
core::Result<ResponseHead> readHead(HINTERNET r, const std::string& address) {
  DWORD size = 0;
  WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return core::Fail(WinHttpCause(GetLastError(), 0, address));
  }
  raw.resize(size / sizeof(wchar_t));
  std::string block = Narrow(raw);
  // The bound of every platform's reader, whether or not WinHTTP kept its own.
  if (block.size() > kMaxHeaderBytes) return core::Fail("response header larger than 1 MiB");
  // The block ends in a blank line, which some WinHTTP versions leave out.
  while (HeaderEnd(block) == std::string::npos && block.size() < kMaxHeaderBytes + 4) {
    block += "\r\n";
  }
  return ParseResponseHead(block);
}

core::Result<Response> WinHttpRoundTripper::Send(const RoundTrip& trip) {
  const url::URL& u = trip.url;
  const std::string port = url::PortOrDefault(u);
  const std::string address = u.Hostname() + ":" + port;
  auto fail = [&address](DWORD error, DWORD flags = 0) {
    return core::Fail(WinHttpCause(error, flags, address));
  };

  // Checked before any connection, whichever way the request goes.
  const std::optional<unsigned> number = url::PortNumber(port);
  if (!number) return url::InvalidPort(port);
  if (auto refused = net::RefuseAddressLikeName(u.Hostname(), "WinHTTP"); !refused.ok()) {
    return refused.error();
  }
  if (auto refused = net::RefuseOddName(u.Hostname()); !refused.ok()) return refused.error();
  auto proxyServer = ProxyServer(trip.proxy);
  if (!proxyServer.ok()) return proxyServer.error();
  auto s = session(*proxyServer);
  if (!s.ok()) return s.error();
  Handle connection(
      WinHttpConnect(*s, Widen(u.Hostname()).c_str(), static_cast<INTERNET_PORT>(*number), 0));
  if (!connection) return fail(GetLastError());
  Notice notice;
  auto request = open(connection.get(), trip, notice, address);
  if (!request.ok()) return request.error();
  HINTERNET r = request->get();
  if (auto added = addFields(r, trip, address); !added.ok()) return added.error();

  const DWORD length = trip.body ? static_cast<DWORD>(trip.body->size()) : 0;
  LPVOID data = trip.body ? const_cast<char*>(trip.body->data()) : WINHTTP_NO_REQUEST_DATA;
  if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length, 0) ||
      !WinHttpReceiveResponse(r, nullptr)) {
    return fail(GetLastError(), notice.secureFlags);
  }
  return receive(r, trip, address);
}

core::Status WinHttpRoundTripper::addFields(HINTERNET r, const RoundTrip& trip,
                                            const std::string& address) {
  std::optional<url::URL> proxy;
  if (auto parsed = url::Parse(trip.proxy); !trip.proxy.empty() && parsed.ok()) {
    proxy = std::move(parsed).value();
    offerProxyCredentials(r, *proxy);
  }
  const Header fields =
      WireFields(trip.fields, trip.method, trip.body, trip.url, proxy ? &*proxy : nullptr);
  for (const auto& [name, value] : fields.Fields()) {
    std::wstring line = Widen(name + ": " + value);
    // "Host" replaces the one WinHTTP writes; every other field is added as given.
    DWORD mode = WINHTTP_ADDREQ_FLAG_ADD;
    if (name == "Host") mode |= WINHTTP_ADDREQ_FLAG_REPLACE;
    if (!WinHttpAddRequestHeaders(r, line.c_str(), static_cast<DWORD>(line.size()), mode)) {
      return core::Fail(WinHttpCause(GetLastError(), 0, address));
    }
  }
  return {};
}

core::Result<Response> WinHttpRoundTripper::receive(HINTERNET r, const RoundTrip& trip,
                                                    const std::string& address) {
  auto head = readHead(r, address);
  if (!head.ok()) return head.error();
  // An interim answer (103 Early Hints, say) comes before the real one.
  // WinHTTP skips only some of them (Wine: 100 Continue) and hands the others
  // over as final, what follows as their body: the real answer, read from
  // there by the shared reader as on every platform.
  if (head->StatusCode >= 100 && head->StatusCode < 200 && head->StatusCode != 101) {
    WinHttpSource rest(r, address);
    return ReadResponse(rest, trip.method == "HEAD", trip.readsBody, 1);
  }
  if (auto coding = CheckTransferCoding(*head); !coding.ok()) return coding.error();
  BodyFraming framing = FramingOf(*head, trip.method == "HEAD");
  // WinHTTP has undone the chunks: the body ends where its stream does.
  if (framing == BodyFraming::kChunked) framing = BodyFraming::kToClose;
  // A body nobody reads is not waited for: closing the request drops the connection.
  WinHttpSource source(r, address);
  return ResponseWithBody(std::move(head).value(), source, framing, trip.readsBody);
}

}  // namespace

std::unique_ptr<RoundTripper> NewRoundTripper(const ConnectionSettings& settings) {
  return std::make_unique<WinHttpRoundTripper>(settings);
}

}  // namespace http
