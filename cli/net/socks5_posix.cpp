// The SOCKS5 exchange over an Asio socket.
#include <array>
#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <iterator>
#include <string>

#include "cli/net/ip_address.h"
#include "cli/net/socks5.h"

namespace net {
namespace {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// What a SOCKS5 reply code says went wrong.
std::string replyText(unsigned code) {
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

// Sends `out` (if any), then reads exactly n bytes into `in`.
core::Status exchange(tcp::socket& socket, const std::string& out, unsigned char* in, size_t n,
                      const char* step) {
  error_code ec;
  if (!out.empty()) asio::write(socket, asio::buffer(out), ec);
  if (!ec && n > 0) asio::read(socket, asio::buffer(in, n), ec);
  if (!ec) return {};
  if (ec == asio::error::eof) {
    return core::Fail(std::string("SOCKS5: the proxy closed the connection ") + step);
  }
  return core::Fail("SOCKS5: " + IOFailure(ec) + " " + step);
}

// The greeting, and the user name and password when the proxy asks for them.
core::Status authenticate(tcp::socket& socket, const std::optional<url::Userinfo>& login) {
  unsigned char reply[2];
  std::string hello = login ? std::string("\x05\x01\x02", 3) : std::string("\x05\x01\x00", 3);
  if (auto s = exchange(socket, hello, reply, 2, "after the greeting"); !s.ok()) return s;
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
  if (!login) return {};
  const std::string& user = login->username;
  const std::string& password = login->password;
  if (user.size() > 255 || password.size() > 255) {
    return core::Fail("SOCKS5: credentials too long");
  }
  std::string auth = "\x01" + std::string(1, static_cast<char>(user.size())) + user +
                     std::string(1, static_cast<char>(password.size())) + password;
  if (auto s = exchange(socket, auth, reply, 2, "after the user name and password"); !s.ok()) {
    return s;
  }
  if (reply[1] != 0) return core::Fail("SOCKS5: the proxy refused the user name and password");
  return {};
}

// The connect request: the address as bytes, or the name for the proxy to resolve.
core::Result<std::string> connectRequest(const Endpoint& to) {
  std::string request("\x05\x01\x00", 3);
  const std::string address = to.host.substr(0, to.host.find('%'));
  std::array<unsigned char, 4> v4{};
  std::array<unsigned char, 16> v6{};
  if (ParseIPv4(address, v4)) {
    request += '\x01';
    request.append(v4.begin(), v4.end());
  } else if (ParseIPv6(address, v6)) {
    request += '\x04';
    request.append(v6.begin(), v6.end());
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
  return request;
}

}  // namespace

core::Status Socks5Connect(tcp::socket& socket, const Endpoint& to,
                           const std::optional<url::Userinfo>& login) {
  if (auto s = authenticate(socket, login); !s.ok()) return s;
  auto request = connectRequest(to);
  if (!request.ok()) return request.error();
  unsigned char reply[262];
  if (auto s = exchange(socket, *request, reply, 5, "after the connect request"); !s.ok()) {
    return s;
  }
  if (reply[0] != 5) {
    return core::Fail("SOCKS5: the proxy answered the connect request with protocol version " +
                      std::to_string(reply[0]) + ", not 5");
  }
  if (reply[1] != 0) {
    return core::Fail("SOCKS5: the proxy refused the connection to " +
                      url::ShownText(to.HostPort()) + ": " + replyText(reply[1]));
  }
  // The bound address follows: its length depends on its type (one byte of it was read).
  size_t rest = reply[3] == 1 ? 3 + 2 : reply[3] == 4 ? 15 + 2 : reply[3] == 3 ? reply[4] + 2 : 0;
  if (rest == 0) {
    return core::Fail("SOCKS5: the proxy's reply has an unknown address type " +
                      std::to_string(reply[3]));
  }
  return exchange(socket, "", reply, rest, "in the middle of its reply");
}

}  // namespace net
