// Ports of URLs: the port part a host may carry, the number a port text
// names, the scheme's default port, and the failure for a port out of range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/url/url.h"

namespace url {

// The number of a port text: decimal digits making 1 to 65535, or nothing.
std::optional<unsigned> PortNumber(std::string_view port);
// The failure for a port outside that range: "dial tcp: address PORT: invalid port".
core::Error InvalidPort(std::string_view port);

// The port a scheme uses when none is given: "80" for http, "443" for
// https, "1080" for socks5 and socks5h, "" for any other.
std::string DefaultPort(std::string_view scheme);
// The URL's port, or its scheme's default port.
std::string PortOrDefault(const URL& u);

namespace detail {

// The port part of a host: empty, or ":" and digits only.
bool ValidOptionalPort(std::string_view port);

}  // namespace detail
}  // namespace url
