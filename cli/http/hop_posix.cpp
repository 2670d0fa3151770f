// The hop on POSIX systems: Boost.Beast over Boost.Asio sockets and OpenSSL.
// One connection per hop, closed once the answer (or only its header, when
// nobody reads the body) is in. TLS 1.2 only, no ALPN, SNI and host-name or
// address verification; proxies over plain TCP or TLS (CONNECT tunnels for
// https, absolute-form requests for http) and SOCKS5. No time-outs.
#ifndef _WIN32

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "cli/core/quote.h"
#include "cli/http/answer_reader.h"
#include "cli/http/hop.h"
#include "cli/http/resolver.h"
#include "cli/http/roots.h"

namespace http {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// A system message as part of a sentence: "Connection refused" -> "connection refused".
std::string words(const error_code& ec) {
  std::string text = ec.message();
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] + 32);
  }
  return text;
}

std::string ioFailure(const error_code& ec, bool started) {
  if (ec == asio::error::connection_reset) return "connection reset by peer";
  if (ec == asio::error::timed_out) {
    return "connection lost: the server stopped answering (no reply to TCP keepalive probes)";
  }
  if (ec == asio::error::broken_pipe) return "connection closed by the server (broken pipe)";
  std::string text = AnswerFailureText(ec, started);
  return text == ec.message() ? words(ec) : text;
}

// Where a connection goes: host (brackets removed, an IPv6 zone kept) and port.
struct Endpoint {
  std::string host;
  std::string port;
  std::string hostPort() const {
    return host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
  }
};

Endpoint endpointOf(const url::URL& u) {
  Endpoint e{u.Hostname(), u.Port()};
  if (e.port.empty()) e.port = u.Scheme == "https" ? "443" : u.Scheme == "http" ? "80" : "1080";
  return e;
}

// The address of an IP literal, its zone left out, or nothing for a name.
std::optional<std::string> ipLiteral(const std::string& host) {
  std::string address = host.substr(0, host.find('%'));
  error_code ec;
  asio::ip::make_address(address, ec);
  if (ec) return std::nullopt;
  return address;
}

// TCP keepalive as Go's dialer sets it: probes after 15 s of silence, then
// every 15 s, so that a peer that vanished without a word ends the read.
// A live server may stay silent for as long as it likes.
void keepAlive(tcp::socket& socket) {
  const int fd = socket.native_handle();
  const int on = 1;
  const int seconds = 15;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef __APPLE__
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPALIVE, &seconds, sizeof seconds);
#else
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds);
#endif
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &seconds, sizeof seconds);
}

core::Status connect(tcp::socket& socket, const Endpoint& to) {
  auto port = url::PortNumber(to.port);
  if (!port) return url::InvalidPort(to.port);
  auto found = ResolveHost(to.host);
  if (!found.ok()) return found.error();
  std::vector<tcp::endpoint> endpoints;
  for (const auto& address : *found) {
    endpoints.emplace_back(address, static_cast<unsigned short>(*port));
  }
  error_code ec;
  asio::connect(socket, endpoints, ec);
  if (ec) return core::Fail("cannot connect to " + to.hostPort() + ": " + words(ec));
  keepAlive(socket);
  return {};
}

// Bytes to a stream, all of them.
template <class Stream>
core::Status writeAll(Stream& stream, const std::string& bytes) {
  error_code ec;
  asio::write(stream, asio::buffer(bytes), ec);
  if (ec) return core::Fail("cannot send the request: " + ioFailure(ec, false));
  return {};
}

// TLS settings of every connection: 1.2 only, the roots loaded on first use.
class TLSContext {
 public:
  explicit TLSContext(const TransportOptions& options) : options_(options) {}

  core::Result<ssl::context*> Get() {
    if (context_) return &*context_;
    // OpenSSL's configuration file is never read: it may name engines or
    // providers, shared objects a static binary must not load, and the
    // settings here are complete without it.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    ssl::context context(ssl::context::tls_client);
    SSL_CTX* c = context.native_handle();
    SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION);
    // No keylog callback is ever set: session secrets are not written anywhere.
    if (options_.skipTLSValidation) {
      SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
    } else {
      SSL_CTX_set_verify(c, SSL_VERIFY_PEER, nullptr);
      if (auto loaded = loadRoots(c); !loaded.ok()) return loaded.error();
    }
    context_.emplace(std::move(context));
    return &*context_;
  }

 private:
  core::Status loadRoots(SSL_CTX* c) {
    auto checked = CheckRootSettings(options_.caFile, options_.caPath);
    if (!checked.ok()) return checked.error();
    std::string file = checked->file;
    std::string dir = checked->dir;
    if (file.empty() && dir.empty()) {
      auto found = FindSystemRoots();
      if (!found.ok()) return found.error();
      file = found->file;
      dir = found->dir;
    }
    if (SSL_CTX_load_verify_locations(c, file.empty() ? nullptr : file.c_str(),
                                      dir.empty() ? nullptr : dir.c_str()) != 1) {
      std::string where = file.empty() ? dir : dir.empty() ? file : file + " and " + dir;
      return core::Fail("cannot load trusted root certificates from " + where);
    }
    return {};
  }

  const TransportOptions& options_;
  std::optional<ssl::context> context_;
};

// Starts TLS on a stream for a host: SNI for names, the name or address checked.
template <class Lower>
core::Status handshake(ssl::stream<Lower>& tls, const std::string& host, bool verify) {
  SSL* s = tls.native_handle();
  std::optional<std::string> ip = ipLiteral(host);
  if (!ip) SSL_set_tlsext_host_name(s, host.c_str());
  if (verify) {
    if (ip) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s), ip->c_str());
    } else {
      SSL_set1_host(s, host.c_str());
    }
  }
  error_code ec;
  tls.handshake(ssl::stream_base::client, ec);
  if (!ec) return {};
  long verified = SSL_get_verify_result(s);
  if (verify && verified != X509_V_OK) {
    std::string cause =
        std::string("certificate verification failed: ") + X509_verify_cert_error_string(verified);
    if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
      cause +=
          " (the certificate is not valid for the host name " + core::Quote(ip ? *ip : host) + ")";
    }
    return core::Fail(cause);
  }
  if (ec == asio::error::eof || ec == ssl::error::stream_truncated) {
    return core::Fail("TLS handshake failed: connection closed by the server");
  }
  std::string reason = ec.message();
  if (const char* r = ERR_reason_error_string(ec.value()); r != nullptr) reason = r;
  if (ec.category() != asio::error::get_ssl_category()) reason = ioFailure(ec, false);
  return core::Fail("TLS handshake failed: " + reason);
}

std::string proxyAuthorization(const url::URL& proxy) {
  if (!proxy.User) return "";
  return "Proxy-Authorization: Basic " + Base64(proxy.User->username + ":" + proxy.User->password) +
         "\r\n";
}

// Opens a CONNECT tunnel to `to` through a proxy already reached on `stream`.
template <class Stream>
core::Status tunnel(Stream& stream, const Endpoint& to, const url::URL& proxy) {
  std::string request = "CONNECT " + to.hostPort() + " HTTP/1.1\r\nHost: " + to.hostPort() +
                        "\r\n" + proxyAuthorization(proxy) + "\r\n";
  if (auto sent = writeAll(stream, request); !sent.ok()) return sent;
  boost::beast::flat_buffer buffer;
  AnswerParser parser;
  parser.header_limit(kMaxHeaderBytes);
  // The answer to CONNECT has no body: the tunnel starts right after its header.
  parser.skip(true);
  error_code ec;
  boost::beast::http::read_header(stream, buffer, parser, ec);
  // A name from a Location may be long: shown cut like a URL.
  const std::string shown = url::ShownText(to.hostPort());
  if (ec) return core::Fail("CONNECT " + shown + ": " + ioFailure(ec, buffer.size() > 0));
  if (parser.response.StatusCode != 200) {
    return core::Fail("CONNECT " + shown + " refused: " + parser.response.Status);
  }
  return {};
}

// What a SOCKS5 reply code says went wrong.
std::string socksReplyText(unsigned code) {
  static const char* const texts[] = {"succeeded",
                                      "general SOCKS server failure",
                                      "connection not allowed by ruleset",
                                      "network unreachable",
                                      "host unreachable",
                                      "connection refused",
                                      "TTL expired",
                                      "command not supported",
                                      "address type not supported"};
  if (code < std::size(texts)) return texts[code];
  return "unknown reply " + std::to_string(code);
}

// A SOCKS5 connection to `to` (the name resolved by the proxy) on a
// connected socket. Failures say "SOCKS5: " and what the proxy did at
// which step.
core::Status socks5(tcp::socket& socket, const Endpoint& to, const url::URL& proxy) {
  error_code ec;
  auto exchange = [&](const std::string& out, unsigned char* in, size_t n,
                      const char* step) -> core::Status {
    if (!out.empty()) asio::write(socket, asio::buffer(out), ec);
    if (!ec && n > 0) asio::read(socket, asio::buffer(in, n), ec);
    if (!ec) return {};
    if (ec == asio::error::eof) {
      return core::Fail(std::string("SOCKS5: the proxy closed the connection ") + step);
    }
    return core::Fail("SOCKS5: " + ioFailure(ec, false) + " " + step);
  };
  const bool login = proxy.User.has_value();
  unsigned char reply[262];
  std::string hello = login ? std::string("\x05\x01\x02", 3) : std::string("\x05\x01\x00", 3);
  if (auto s = exchange(hello, reply, 2, "after the greeting"); !s.ok()) return s;
  if (reply[0] != 5) {
    return core::Fail("SOCKS5: the proxy answered the greeting with protocol version " +
                      std::to_string(reply[0]) + ", not 5");
  }
  if (reply[1] == 0xff) {
    return core::Fail(std::string("SOCKS5: the proxy accepts no offered authentication method (") +
                      (login ? "user name and password" : "none") + ")");
  }
  if (reply[1] != (login ? 2 : 0)) {
    return core::Fail("SOCKS5: the proxy chose authentication method " + std::to_string(reply[1]) +
                      ", which was not offered");
  }
  if (login) {
    const std::string& user = proxy.User->username;
    const std::string& password = proxy.User->password;
    if (user.size() > 255 || password.size() > 255)
      return core::Fail("SOCKS5: credentials too long");
    std::string auth = "\x01" + std::string(1, static_cast<char>(user.size())) + user +
                       std::string(1, static_cast<char>(password.size())) + password;
    if (auto s = exchange(auth, reply, 2, "after the user name and password"); !s.ok()) return s;
    if (reply[1] != 0) return core::Fail("SOCKS5: the proxy refused the user name and password");
  }
  std::string request("\x05\x01\x00", 3);
  error_code bad;
  auto address = asio::ip::make_address(to.host.substr(0, to.host.find('%')), bad);
  if (!bad && address.is_v4()) {
    auto bytes = address.to_v4().to_bytes();
    request += '\x01';
    request.append(bytes.begin(), bytes.end());
  } else if (!bad) {
    auto bytes = address.to_v6().to_bytes();
    request += '\x04';
    request.append(bytes.begin(), bytes.end());
  } else {
    if (to.host.size() > 255) return core::Fail("SOCKS5: host name too long");
    request += '\x03';
    request += static_cast<char>(to.host.size());
    request += to.host;
  }
  const std::optional<unsigned> port = url::PortNumber(to.port);
  if (!port) return url::InvalidPort(to.port);
  request += static_cast<char>((*port >> 8) & 0xff);
  request += static_cast<char>(*port & 0xff);
  if (auto s = exchange(request, reply, 5, "after the connect request"); !s.ok()) return s;
  if (reply[0] != 5) {
    return core::Fail("SOCKS5: the proxy answered the connect request with protocol version " +
                      std::to_string(reply[0]) + ", not 5");
  }
  if (reply[1] != 0) {
    return core::Fail("SOCKS5: the proxy refused the connection to " +
                      url::ShownText(to.hostPort()) + ": " + socksReplyText(reply[1]));
  }
  // The bound address follows: its length depends on its type (one byte of it was read).
  size_t rest = reply[3] == 1 ? 3 + 2 : reply[3] == 4 ? 15 + 2 : reply[3] == 3 ? reply[4] + 2 : 0;
  if (rest == 0) {
    return core::Fail("SOCKS5: the proxy's reply has an unknown address type " +
                      std::to_string(reply[3]));
  }
  return exchange("", reply, rest, "in the middle of its reply");
}

class BeastHopSender : public HopSender {
 public:
  explicit BeastHopSender(const TransportOptions& options) : options_(options), tls_(options_) {}

  core::Result<Response> Send(const Hop& hop) override {
    try {
      return send(hop);
    } catch (const std::exception& e) {
      return core::Fail(e.what());
    }
  }

 private:
  core::Result<Response> send(const Hop& hop);

  // The request's bytes, then the answer.
  template <class Stream>
  core::Result<Response> exchange(Stream& stream, const Hop& hop, const std::string& extra);

  // TLS to the lifecycle API over what is already connected to it (a
  // socket, a tunnel), then the exchange.
  template <class Stream>
  core::Result<Response> exchangeOverTLS(Stream& inner, const Hop& hop, const std::string& host);

  TransportOptions options_;
  TLSContext tls_;
  asio::io_context io_;
};

template <class Stream>
core::Result<Response> BeastHopSender::exchange(Stream& stream, const Hop& hop,
                                                const std::string& extra) {
  std::string out = hop.method + " " + hop.target + " HTTP/1.1\r\n";
  for (const auto& [name, value] : hop.fields.Fields()) {
    // The length is the body's own, whatever a caller wrote.
    if (name == "Content-Length" || name == "Transfer-Encoding" || name == "Connection") continue;
    out += name + ": " + value + "\r\n";
  }
  if (hop.body) {
    out += "Content-Length: " + std::to_string(hop.body->size()) + "\r\n";
  } else if (hop.method == "POST" || hop.method == "PUT" || hop.method == "PATCH") {
    out += "Content-Length: 0\r\n";
  }
  out += extra + "\r\n";
  if (hop.body) out += *hop.body;
  if (auto sent = writeAll(stream, out); !sent.ok()) return sent.error();
  boost::beast::flat_buffer buffer(kAnswerBufferBytes);
  return ReadAnswer(stream, buffer, hop.method == "HEAD", hop.readsBody, ioFailure);
}

template <class Stream>
core::Result<Response> BeastHopSender::exchangeOverTLS(Stream& inner, const Hop& hop,
                                                       const std::string& host) {
  auto context = tls_.Get();
  if (!context.ok()) return context.error();
  ssl::stream<Stream&> tls(inner, **context);
  if (auto h = handshake(tls, host, !options_.skipTLSValidation); !h.ok()) return h.error();
  return exchange(tls, hop, "");
}

core::Result<Response> BeastHopSender::send(const Hop& hop) {
  const bool https = hop.url.Scheme == "https";
  const bool verify = !options_.skipTLSValidation;
  const Endpoint target = endpointOf(hop.url);
  // Checked before any connection, whichever way the request goes.
  if (!url::PortNumber(target.port)) return url::InvalidPort(target.port);
  tcp::socket socket(io_);

  if (hop.proxy.empty()) {
    if (auto c = connect(socket, target); !c.ok()) return c.error();
    if (!https) return exchange(socket, hop, "");
    return exchangeOverTLS(socket, hop, target.host);
  }

  auto parsed = url::ParseShown(hop.proxy);
  if (!parsed.ok()) return core::Fail("invalid proxy URL: " + parsed.error().message);
  const url::URL& proxy = *parsed;
  auto viaProxy = [&proxy](const core::Error& cause) {
    return core::Fail("proxy " + proxy.Shown() + ": " + cause.message);
  };
  if (proxy.Scheme != "http" && proxy.Scheme != "https" && proxy.Scheme != "socks5" &&
      proxy.Scheme != "socks5h") {
    return viaProxy(core::Fail("unsupported proxy scheme " + core::Quote(proxy.Scheme)));
  }
  if (auto c = connect(socket, endpointOf(proxy)); !c.ok()) return viaProxy(c.error());

  if (proxy.Scheme == "socks5" || proxy.Scheme == "socks5h") {
    if (auto s = socks5(socket, target, proxy); !s.ok()) return viaProxy(s.error());
    if (!https) return exchange(socket, hop, "");
    return exchangeOverTLS(socket, hop, target.host);
  }

  if (proxy.Scheme == "http") {
    if (!https) return exchange(socket, hop, proxyAuthorization(proxy));
    if (auto t = tunnel(socket, target, proxy); !t.ok()) return viaProxy(t.error());
    return exchangeOverTLS(socket, hop, target.host);
  }

  // An https proxy: TLS to the proxy, checked like the lifecycle API's.
  auto context = tls_.Get();
  if (!context.ok()) return viaProxy(context.error());
  ssl::stream<tcp::socket&> toProxy(socket, **context);
  if (auto h = handshake(toProxy, endpointOf(proxy).host, verify); !h.ok()) {
    return viaProxy(h.error());
  }
  if (!https) return exchange(toProxy, hop, proxyAuthorization(proxy));
  if (auto t = tunnel(toProxy, target, proxy); !t.ok()) return viaProxy(t.error());
  return exchangeOverTLS(toProxy, hop, target.host);
}

}  // namespace

std::unique_ptr<HopSender> NewHopSender(const TransportOptions& options) {
  return std::make_unique<BeastHopSender>(options);
}

}  // namespace http

#endif  // _WIN32
