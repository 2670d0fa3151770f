// Host names to addresses for the connections dialled on POSIX systems. IP
// literals and "localhost" need no lookup. On Linux names are looked up by
// c-ares from /etc/hosts and DNS, in the files/dns order of nsswitch.conf,
// never through the C library's NSS modules (so a static binary loads no
// shared library), and within Go's bounds: attempts x timeout x servers (at
// most three) per name tried. On Apple systems by the system's getaddrinfo.
// A failure reads like Go's: "lookup HOST on 10.0.0.2:53: no such host", or
// "lookup HOST: no such host" when no server was asked.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <vector>

#include "cli/core/result.h"

namespace net {

// The addresses of `host` (brackets removed, an IPv6 zone kept), in the
// order connection attempts use them; never empty on success.
core::Result<std::vector<boost::asio::ip::address>> ResolveHost(const std::string& host);

// The lookup of a name that is neither a literal nor "localhost", by the
// platform's half (resolver_cares_linux.cpp or resolver_system_darwin.cpp).
core::Result<std::vector<boost::asio::ip::address>> LookUpName(const std::string& name);

}  // namespace net
