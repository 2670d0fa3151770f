// The SOCKS5 client's side of the exchange (RFC 1928, with RFC 1929 user
// name and password), over any byte stream: the greeting, the connect
// request and the reading of each reply. The socket is one peer; a test's or
// a fuzzer's bytes are another.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/core/result.h"
#include "cli/url/url.h"

namespace net {

// Where the exchange's bytes go and come from.
class Socks5Peer {
 public:
  virtual ~Socks5Peer() = default;
  // Sends `out` (when not empty), then reads exactly `n` bytes into `in`.
  // Fails with the kind kEndOfInput when the proxy closed the connection
  // first, else with the cause in words.
  virtual core::Status Exchange(const std::string& out, unsigned char* in, size_t n) = 0;
};

// Asks the proxy to connect to host:port (a name is resolved by the proxy).
// `login`: the proxy URL's user part, if any. Failures say "SOCKS5: " and
// what the proxy did at which step.
core::Status Socks5Handshake(Socks5Peer& peer, const std::string& host, const std::string& port,
                             const std::optional<url::Userinfo>& login);

}  // namespace net
