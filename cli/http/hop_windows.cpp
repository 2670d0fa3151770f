// Windows half of the hop sender: one request through the system's WinHTTP.
// TLS 1.2 only, HTTP/1.1, no redirects, cookies, automatic proxy detection
// or time-outs of WinHTTP's own; our proxy for each request as a named
// proxy; the body read only when wanted, through the body sink (gzip, limit).
#ifdef _WIN32

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/http/body.h"
#include "cli/http/framing.h"
#include "cli/http/hop.h"
#include "cli/http/winhttp_text.h"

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
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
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

// The request target without scheme and authority: WinHTTP writes the
// absolute form itself when the request goes through a proxy.
std::string ObjectName(const std::string& target) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (target.rfind(scheme, 0) == 0) {
      const size_t path = target.find('/', scheme.size());
      return path == std::string::npos ? "/" : target.substr(path);
    }
  }
  return target;
}

// The answer's Content-Length as a number, if it has a valid one.
std::optional<uint64_t> ContentLength(const Header& header) {
  auto text = header.Get("Content-Length");
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The proxy of a hop as WinHTTP names it ("host:port"), "" for none.
// WinHTTP speaks to proxies on plain HTTP only.
core::Result<std::string> ProxyServer(const std::string& proxyURL) {
  if (proxyURL.empty()) return std::string();
  auto proxy = url::ParseShown(proxyURL);
  if (!proxy.ok()) return core::Fail("proxyconnect: " + proxy.error().message);
  if (proxy->Scheme != "http") {
    return core::Fail("proxyconnect: proxy scheme \"" + proxy->Scheme +
                      "\" is not supported on Windows");
  }
  const std::string port = proxy->Port().empty() ? "80" : proxy->Port();
  if (!url::PortNumber(port)) {
    return core::Wrap("proxy " + proxy->Shown(), url::InvalidPort(port));
  }
  return proxy->Hostname() + ":" + port;
}

class WinHttpHopSender : public HopSender {
 public:
  explicit WinHttpHopSender(const TransportOptions& options) : options_(options) {}

  core::Result<Response> Send(const Hop& hop) override;

 private:
  // The session for one proxy ("" for none), opened on first use and kept
  // for the process's connections. A session names its proxy: Wine's WinHTTP
  // does not take a proxy per request.
  core::Result<HINTERNET> session(const std::string& proxyServer);

  TransportOptions options_;
  std::map<std::string, Handle> sessions_;
};

core::Result<HINTERNET> WinHttpHopSender::session(const std::string& proxyServer) {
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

// The proxy's credentials from its URL: offered to the proxy's challenge,
// and sent at once with a plain request, which the proxy reads itself.
void ApplyProxyCredentials(HINTERNET request, const Hop& hop, Header& fields) {
  auto proxy = url::Parse(hop.proxy);
  if (hop.proxy.empty() || !proxy.ok() || !proxy->User) return;
  std::wstring user = Widen(proxy->User->username);
  std::wstring password = Widen(proxy->User->password);
  WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(),
                   static_cast<DWORD>(user.size()));
  WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                   static_cast<DWORD>(password.size()));
  if (hop.url.Scheme == "http") {
    fields.Set("Proxy-Authorization",
               "Basic " + Base64(proxy->User->username + ":" + proxy->User->password));
  }
}

core::Result<Response> WinHttpHopSender::Send(const Hop& hop) {
  const url::URL& u = hop.url;
  const bool secure = u.Scheme == "https";
  std::string port = u.Port().empty() ? (secure ? "443" : "80") : u.Port();
  const std::string address = u.Hostname() + ":" + port;
  auto fail = [&address](DWORD error, DWORD flags = 0) {
    return core::Fail(WinHttpCause(error, flags, address));
  };

  // Checked before any connection, whichever way the request goes.
  const std::optional<unsigned> number = url::PortNumber(port);
  if (!number) return url::InvalidPort(port);
  auto proxyServer = ProxyServer(hop.proxy);
  if (!proxyServer.ok()) return proxyServer.error();
  auto s = session(*proxyServer);
  if (!s.ok()) return s.error();
  Handle connection(
      WinHttpConnect(*s, Widen(u.Hostname()).c_str(), static_cast<INTERNET_PORT>(*number), 0));
  if (!connection) return fail(GetLastError());
  const std::wstring method = Widen(hop.method.empty() ? "GET" : hop.method);
  const std::wstring object = Widen(ObjectName(hop.target));
  // The target goes out as written: already escaped by the URL's renderer.
  const DWORD flags = (secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  Handle request(WinHttpOpenRequest(connection.get(), method.c_str(), object.c_str(), L"HTTP/1.1",
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return fail(GetLastError());
  HINTERNET r = request.get();

  Notice notice;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&notice);
  WinHttpSetOption(r, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(r, OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  // Cookies and answers to authentication challenges are the caller's business.
  DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
  if (secure && options_.skipTLSValidation) {
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                   SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    if (!WinHttpSetOption(r, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore)) {
      return fail(GetLastError());
    }
  }
  Header fields = hop.fields;
  ApplyProxyCredentials(r, hop, fields);

  for (const auto& [name, value] : fields.Fields()) {
    std::wstring line = Widen(name + ": " + value);
    // "Host" replaces the one WinHTTP writes; every other field is added as given.
    DWORD mode = WINHTTP_ADDREQ_FLAG_ADD;
    if (name == "Host") mode |= WINHTTP_ADDREQ_FLAG_REPLACE;
    if (!WinHttpAddRequestHeaders(r, line.c_str(), static_cast<DWORD>(line.size()), mode)) {
      return fail(GetLastError());
    }
  }

  const DWORD length = hop.body ? static_cast<DWORD>(hop.body->size()) : 0;
  LPVOID data = hop.body ? const_cast<char*>(hop.body->data()) : WINHTTP_NO_REQUEST_DATA;
  if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length, 0) ||
      !WinHttpReceiveResponse(r, nullptr)) {
    return fail(GetLastError(), notice.secureFlags);
  }

  DWORD size = 0;
  WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(GetLastError());
  }
  raw.resize(size / sizeof(wchar_t));
  auto head = ReadAnswerHead(Narrow(raw));
  if (!head.ok()) return head.error();

  Response response;
  response.StatusCode = head->StatusCode;
  response.Status = std::move(head->Status);
  response.Header = std::move(head->Fields);
  // WinHTTP undoes chunked only: any other transfer coding is refused, as on
  // every platform (HTTP/1.0 answers have none to check).
  if (raw.rfind(L"HTTP/1.0", 0) != 0) {
    if (auto coding = CheckTransferEncoding(response.Header); !coding.ok()) return coding.error();
  }
  // A body nobody reads is not waited for: closing the request drops the connection.
  if (hop.readsBody && !hop.readsBody(response.StatusCode)) return response;

  auto encoding = response.Header.Get("Content-Encoding");
  BodySink sink(encoding && IsGzipEncoding(*encoding));
  // A body shorter than its declared length was cut: WinHTTP may end it quietly.
  const std::optional<uint64_t> declared = ContentLength(response.Header);
  uint64_t received = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(r, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      response.BodyError = fail(GetLastError());
      break;
    }
    if (got == 0) {
      if (declared && received < *declared) {
        response.BodyError = core::Fail("unexpected EOF");
        break;
      }
      if (auto finished = sink.Finish(); !finished.ok()) response.BodyError = finished.error();
      break;
    }
    received += got;
    if (auto appended = sink.Append(std::string_view(buffer.data(), got)); !appended.ok()) {
      response.BodyError = appended.error();
      break;
    }
  }
  response.Body = std::move(sink.Body());
  return response;
}

}  // namespace

std::unique_ptr<HopSender> NewHopSender(const TransportOptions& options) {
  return std::make_unique<WinHttpHopSender>(options);
}

}  // namespace http

#endif  // _WIN32
