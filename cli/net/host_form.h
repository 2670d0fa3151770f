// How the host of a URL reads, by one rule on every platform (Go's): an
// address only when it is a canonical dotted quad ("10.0.0.1") or an IPv6
// literal (bracketed in a URL); anything else, "010.0.0.1", "127.1",
// "0x7f.0.0.1" or "2130706433" too, is a name and is looked up as one.
#pragma once

#include <string_view>

#include "cli/core/result.h"

namespace net {

enum class HostForm { name, ipv4, ipv6 };

// The form of `host`, with or without its brackets (an IPv6 zone allowed).
HostForm ReadHostForm(std::string_view host);

// A name of digits and dots only: Go looks it up in the hosts file alone,
// never asking DNS, and no reader may take it for an address.
bool DigitsAndDots(std::string_view name);

// A name shaped like what inet_aton-style readers (WinHTTP, the C library's
// resolvers) take for an IPv4 address: one to four parts of decimal, octal
// ("010") or hexadecimal ("0x7f") digits, a final dot allowed.
bool ReadAsAddressElsewhere(std::string_view name);

// For a stack that would read such a name as an address regardless: the
// failure naming it, or success for every other host.
core::Status RefuseAddressLikeName(std::string_view host, std::string_view stack);

}  // namespace net
