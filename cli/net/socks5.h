// The SOCKS5 client step (RFC 1928, with RFC 1929 user name and password):
// on a socket already connected to the proxy, asks it to connect to a host
// by name or address. Failures say "SOCKS5: " and what the proxy did at
// which step.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <optional>

#include "cli/core/result.h"
#include "cli/net/dial.h"
#include "cli/url/url.h"

namespace net {

// `login`: the proxy URL's user part, if any. The name is resolved by the proxy.
core::Status Socks5Connect(boost::asio::ip::tcp::socket& socket, const Endpoint& to,
                           const std::optional<url::Userinfo>& login);

}  // namespace net
