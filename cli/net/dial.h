// Opening TCP connections: the host's addresses looked up (resolver.h) and
// tried in order until one connects, with TCP keepalive armed as Go's dialer
// arms it. Also the words for socket failures that every connection user
// shares. POSIX only: Windows connects inside WinHTTP.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <string>

#include "cli/core/result.h"

namespace net {

// Where a connection goes: host (brackets removed, an IPv6 zone kept) and port.
struct Endpoint {
  std::string host;
  std::string port;
  // "host:port", or "[v6]:port".
  std::string HostPort() const;
};

// Connects the socket to the endpoint: "cannot connect to HOST:PORT: CAUSE"
// on failure, a lookup's own failure as it is.
core::Status Dial(boost::asio::ip::tcp::socket& socket, const Endpoint& to);

// Whether a read or write failed because the peer closed the stream (a TLS
// peer too, with or without close_notify).
bool ClosedByPeer(const boost::system::error_code& ec);

// A socket failure in words: a few common ones said plainly, anything else
// as the system's text, lower-cased as part of a sentence.
std::string IOFailure(const boost::system::error_code& ec);

}  // namespace net
