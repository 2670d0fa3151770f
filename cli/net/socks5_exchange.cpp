/*
 * Speaks the client's half of SOCKS5 over a peer that only sends bytes and reads exact counts.
 * Socks5Handshake agrees on a method and logs in, sends the connect request, checks the first five
 * bytes of the reply, then consumes the rest of it. Each round trip goes through exchange(), which
 * adds the step to a failure, and the first failure ends the handshake. On success the whole reply
 * has been read, so the next byte on the stream belongs to the tunnel.
 */
#include "cli/net/socks5_exchange.h"

#include <array>
#include <iterator>

#include "cli/net/ip_address.h"
#include "cli/url/port.h"

namespace net {
namespace {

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
  // The code is the index, so the order of the texts is fixed: 5 gives "connection refused", while
  // 9 is past the end and gives "unknown reply 9".
  if (code < std::size(texts)) return texts[code];
  return "unknown reply " + std::to_string(code);
}

// Sends `out` (if any), then reads exactly n bytes into `in`; `step` names
// where in the exchange a failure came.
core::Status exchange(Socks5Peer& peer, const std::string& out, unsigned char* in, size_t n,
                      const char* step) {
  auto done = peer.Exchange(out, in, n);
  if (done.ok()) return {};
  if (done.error().kind == core::ErrorKind::kEndOfInput) {
    return core::Fail(std::string("SOCKS5: the proxy closed the connection ") + step);
  }
  return core::Fail("SOCKS5: " + done.error().message + " " + step);
}

// The greeting, and the user name and password when the proxy asks for them.
core::Status authenticate(Socks5Peer& peer, const std::optional<url::Userinfo>& login) {
  unsigned char reply[2];
  // The length 3 is passed because the last byte may be zero, at which a plain C string would end.
  // One method is offered: 2 with a login, 0 without.
  std::string hello = login ? std::string("\x05\x01\x02", 3) : std::string("\x05\x01\x00", 3);
  if (auto s = exchange(peer, hello, reply, 2, "after the greeting"); !s.ok()) return s;
  if (reply[0] != 5) {
    return core::Fail("SOCKS5: the proxy answered the greeting with protocol version " +
                      std::to_string(reply[0]) + ", not 5");
  }
  // Tested before the comparison below, which 0xff would also fail, but with a misleading message.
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
  // Each length travels in one byte: 256 would be cast to 0 and the proxy would misread what
  // follows.
  if (user.size() > 255 || password.size() > 255) {
    return core::Fail("SOCKS5: credentials too long");
  }
  // User "ab" with password "xyz" goes out as 1, 2, a, b, 3, x, y, z.
  std::string auth = "\x01" + std::string(1, static_cast<char>(user.size())) + user +
                     std::string(1, static_cast<char>(password.size())) + password;
  if (auto s = exchange(peer, auth, reply, 2, "after the user name and password"); !s.ok()) {
    return s;
  }
  if (reply[1] != 0) return core::Fail("SOCKS5: the proxy refused the user name and password");
  return {};
}

// The connect request: the address as bytes, or the name for the proxy to resolve.
core::Result<std::string> connectRequest(const std::string& host, const std::string& port) {
  std::string request("\x05\x01\x00", 3);
  // The zone is dropped for the address test: "fe80::1%eth0" is sent as the 16 bytes of fe80::1,
  // while a host that is no address is sent whole.
  const std::string address = host.substr(0, host.find('%'));
  std::array<unsigned char, 4> v4{};
  std::array<unsigned char, 16> v6{};
  if (ParseIPv4(address, v4)) {
    request += '\x01';
    request.append(v4.begin(), v4.end());
  } else if (ParseIPv6(address, v6)) {
    request += '\x04';
    request.append(v6.begin(), v6.end());
  } else {
    if (host.size() > 255) return core::Fail("SOCKS5: host name too long");
    request += '\x03';
    request += static_cast<char>(host.size());
    request += host;
  }
  const std::optional<unsigned> number = url::PortNumber(port);
  if (!number) return url::InvalidPort(port);
  // High byte first: port 443 goes out as 1, 187.
  request += static_cast<char>((*number >> 8) & 0xff);
  request += static_cast<char>(*number & 0xff);
  return request;
}

}  // namespace

core::Status Socks5Handshake(Socks5Peer& peer, const std::string& host, const std::string& port,
                             const std::optional<url::Userinfo>& login) {
  if (auto s = authenticate(peer, login); !s.ok()) return s;
  auto request = connectRequest(host, port);
  if (!request.ok()) return request.error();
  unsigned char reply[262];
  // Five bytes reach just far enough to size the remainder: version, reply code, a reserved byte,
  // the address type, and the first address byte or the name's length.
  if (auto s = exchange(peer, *request, reply, 5, "after the connect request"); !s.ok()) {
    return s;
  }
  if (reply[0] != 5) {
    return core::Fail("SOCKS5: the proxy answered the connect request with protocol version " +
                      std::to_string(reply[0]) + ", not 5");
  }
  if (reply[1] != 0) {
    const std::string hostPort =
        host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
    return core::Fail("SOCKS5: the proxy refused the connection to " + url::ShownText(hostPort) +
                      ": " + replyText(reply[1]));
  }
  // The bound address follows: its length depends on its type (one byte of it was read).
  size_t rest = reply[3] == 1 ? 3 + 2 : reply[3] == 4 ? 15 + 2 : reply[3] == 3 ? reply[4] + 2 : 0;
  // Four address bytes leave 3, sixteen leave 15, and a name leaves as many as reply[4] says; each
  // adds 2 for the port. The largest rest, 255 + 2 = 257, fits the 262-byte buffer. Zero can only
  // mean an unknown type, since even an empty name leaves 2.
  if (rest == 0) {
    return core::Fail("SOCKS5: the proxy's reply has an unknown address type " +
                      std::to_string(reply[3]));
  }
  return exchange(peer, "", reply, rest, "in the middle of its reply");
}

}  // namespace net
