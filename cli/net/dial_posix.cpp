// POSIX half of the dialer: Asio sockets, keepalive by setsockopt.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <vector>

#include "cli/core/system_error.h"
#include "cli/net/dial.h"
#include "cli/net/resolver.h"
#include "cli/url/port.h"
#include "cli/url/url.h"

namespace net {
namespace {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// A system message as part of a sentence: "Connection refused" -> "connection refused".
std::string words(const error_code& ec) { return core::InSentence(ec.message()); }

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

}  // namespace

bool ClosedByPeer(const error_code& ec) {
  return ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
}

std::string Endpoint::HostPort() const {
  return host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
}

core::Status Dial(tcp::socket& socket, const Endpoint& to) {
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
  if (ec) return core::Fail("cannot connect to " + to.HostPort() + ": " + words(ec));
  keepAlive(socket);
  return {};
}

std::string IOFailure(const error_code& ec) {
  if (ec == asio::error::connection_reset) return "connection reset by peer";
  if (ec == asio::error::timed_out) {
    return "connection lost: the server stopped answering (no reply to TCP keepalive probes)";
  }
  if (ec == asio::error::broken_pipe) return "connection closed by the server (broken pipe)";
  if (ClosedByPeer(ec)) return "connection closed by the server before any answer";
  return words(ec);
}

}  // namespace net
