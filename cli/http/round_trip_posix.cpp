// The round trip on POSIX systems: Asio sockets and OpenSSL streams from
// cli/net, one connection per round trip, closed once the response (or only
// its head, when nobody reads the body) is in. Proxies over plain TCP or
// TLS (CONNECT tunnels for https, absolute-form requests for http) and
// SOCKS5. No time-outs.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <exception>
#include <utility>

#include "cli/core/quote.h"
#include "cli/http/request_fields.h"
#include "cli/http/round_trip.h"
#include "cli/net/dial.h"
#include "cli/net/socks5.h"
#include "cli/net/tls.h"
#include "cli/url/port.h"

namespace http {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// A connected stream (a socket, TLS over it, TLS inside a tunnel) as the
// response reader's byte source.
template <class Stream>
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(Stream& stream) : stream_(stream) {}
  core::Result<size_t> ReadSome(char* into, size_t room) override {
    error_code ec;
    const size_t n = stream_.read_some(asio::buffer(into, room), ec);
    if (!ec) return n;
    if (net::ClosedByPeer(ec)) return size_t{0};
    return core::Fail(net::IOFailure(ec));
  }

 private:
  Stream& stream_;
};

net::Endpoint endpointOf(const url::URL& u) {
  return net::Endpoint{u.Hostname(), url::PortOrDefault(u)};
}

// Bytes to a stream, all of them.
template <class Stream>
core::Status writeAll(Stream& stream, const std::string& bytes) {
  error_code ec;
  asio::write(stream, asio::buffer(bytes), ec);
  if (ec) return core::Fail("cannot send the request: " + net::IOFailure(ec));
  return {};
}

// Opens a CONNECT tunnel to `to` through a proxy already reached on `stream`.
template <class Stream>
core::Status tunnel(Stream& stream, const net::Endpoint& to, const url::URL& proxy) {
  std::string request = "CONNECT " + to.HostPort() + " HTTP/1.1\r\nHost: " + to.HostPort() + "\r\n";
  if (std::string credentials = ProxyAuthorization(proxy); !credentials.empty()) {
    request += "Proxy-Authorization: " + credentials + "\r\n";
  }
  request += "\r\n";
  if (auto sent = writeAll(stream, request); !sent.ok()) return sent;
  // The response to CONNECT has no body: the tunnel starts right after its head.
  StreamSource<Stream> source(stream);
  auto head = ReadResponseHead(source);
  // A name from a Location may be long: shown cut like a URL.
  const std::string shown = url::ShownText(to.HostPort());
  if (!head.ok()) return core::Fail("CONNECT " + shown + ": " + head.error().message);
  if (head->StatusCode != 200) return core::Fail("CONNECT " + shown + " refused: " + head->Status);
  return {};
}

class AsioRoundTripper : public RoundTripper {
 public:
  explicit AsioRoundTripper(const ConnectionSettings& settings)
      : tls_(net::TLSSettings{settings.skipTLSValidation, settings.caFile, settings.caPath}) {}

  core::Result<Response> Send(const RoundTrip& trip) override {
    try {
      return send(trip);
    } catch (const std::exception& e) {
      return core::Fail(e.what());
    }
  }

 private:
  core::Result<Response> send(const RoundTrip& trip);
  core::Result<Response> sendViaProxy(const RoundTrip& trip, const net::Endpoint& target,
                                      tcp::socket& socket);

  // The request's bytes, then the response. `proxy`: the proxy that reads
  // the request itself (a plain request through an http or https proxy).
  template <class Stream>
  core::Result<Response> exchange(Stream& stream, const RoundTrip& trip, const url::URL* proxy);

  // TLS to the lifecycle API over what is already connected to it (a
  // socket, a tunnel), then the exchange.
  template <class Stream>
  core::Result<Response> exchangeOverTLS(Stream& inner, const RoundTrip& trip,
                                         const std::string& host);

  net::TLSContext tls_;
  asio::io_context io_;
};

template <class Stream>
core::Result<Response> AsioRoundTripper::exchange(Stream& stream, const RoundTrip& trip,
                                                  const url::URL* proxy) {
  std::string out =
      trip.method + " " + RequestTarget(trip.url, !trip.proxy.empty()) + " HTTP/1.1\r\n";
  const Header fields = WireFields(trip.fields, trip.method, trip.body, trip.url, proxy);
  for (const auto& [name, value] : fields.Fields()) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (trip.body) out += *trip.body;
  if (auto sent = writeAll(stream, out); !sent.ok()) return sent.error();
  StreamSource<Stream> source(stream);
  return ReadResponse(source, trip.method == "HEAD", trip.readsBody);
}

template <class Stream>
core::Result<Response> AsioRoundTripper::exchangeOverTLS(Stream& inner, const RoundTrip& trip,
                                                         const std::string& host) {
  auto context = tls_.Get();
  if (!context.ok()) return context.error();
  ssl::stream<Stream&> tls(inner, **context);
  if (auto h = net::Handshake(tls, host, tls_.Verifies()); !h.ok()) return h.error();
  return exchange(tls, trip, nullptr);
}

core::Result<Response> AsioRoundTripper::send(const RoundTrip& trip) {
  const net::Endpoint target = endpointOf(trip.url);
  // Checked before any connection, whichever way the request goes.
  if (!url::PortNumber(target.port)) return url::InvalidPort(target.port);
  tcp::socket socket(io_);
  if (!trip.proxy.empty()) return sendViaProxy(trip, target, socket);
  if (auto c = net::Dial(socket, target); !c.ok()) return c.error();
  if (trip.url.Scheme != "https") return exchange(socket, trip, nullptr);
  return exchangeOverTLS(socket, trip, target.host);
}

core::Result<Response> AsioRoundTripper::sendViaProxy(const RoundTrip& trip,
                                                      const net::Endpoint& target,
                                                      tcp::socket& socket) {
  const bool https = trip.url.Scheme == "https";
  auto parsed = url::ParseShown(trip.proxy);
  if (!parsed.ok()) return core::Fail("invalid proxy URL: " + parsed.error().message);
  const url::URL& proxy = *parsed;
  auto viaProxy = [&proxy](const core::Error& cause) {
    return core::Fail("proxy " + proxy.Shown() + ": " + cause.message);
  };
  if (proxy.Scheme != "http" && proxy.Scheme != "https" && proxy.Scheme != "socks5" &&
      proxy.Scheme != "socks5h") {
    return viaProxy(core::Fail("unsupported proxy scheme " + core::Quote(proxy.Scheme)));
  }
  if (auto c = net::Dial(socket, endpointOf(proxy)); !c.ok()) return viaProxy(c.error());

  if (proxy.Scheme == "socks5" || proxy.Scheme == "socks5h") {
    if (auto s = net::Socks5Connect(socket, target, proxy.User); !s.ok()) {
      return viaProxy(s.error());
    }
    if (!https) return exchange(socket, trip, nullptr);
    return exchangeOverTLS(socket, trip, target.host);
  }

  if (proxy.Scheme == "http") {
    if (!https) return exchange(socket, trip, &proxy);
    if (auto t = tunnel(socket, target, proxy); !t.ok()) return viaProxy(t.error());
    return exchangeOverTLS(socket, trip, target.host);
  }

  // An https proxy: TLS to the proxy, checked like the lifecycle API's.
  auto context = tls_.Get();
  if (!context.ok()) return viaProxy(context.error());
  ssl::stream<tcp::socket&> toProxy(socket, **context);
  if (auto h = net::Handshake(toProxy, endpointOf(proxy).host, tls_.Verifies()); !h.ok()) {
    return viaProxy(h.error());
  }
  if (!https) return exchange(toProxy, trip, &proxy);
  if (auto t = tunnel(toProxy, target, proxy); !t.ok()) return viaProxy(t.error());
  return exchangeOverTLS(toProxy, trip, target.host);
}

}  // namespace

std::unique_ptr<RoundTripper> NewRoundTripper(const ConnectionSettings& settings) {
  return std::make_unique<AsioRoundTripper>(settings);
}

}  // namespace http
