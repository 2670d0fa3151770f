// Numeric IP addresses in text form ("10.0.0.1", "fd00::5"), read by the
// system's inet_pton (POSIX, or Winsock on Windows).
#pragma once

#include <array>
#include <string>

namespace net {

bool ParseIPv4(const std::string& text, std::array<unsigned char, 4>& out);
bool ParseIPv6(const std::string& text, std::array<unsigned char, 16>& out);

namespace detail {

// The system's inet_pton: an IPv6 address when v6, else IPv4, into out.
bool SystemInetPton(bool v6, const std::string& text, unsigned char* out);

}  // namespace detail

}  // namespace net
