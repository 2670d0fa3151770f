/*
 * Passes both address families to the system's parser; the fixed array sizes give it exactly 4 or
 * 16 bytes.
 */
#include "cli/net/ip_address.h"

namespace net {

bool ParseIPv4(const std::string& text, std::array<unsigned char, 4>& out) {
  return detail::SystemInetPton(false, text, out.data());
}

bool ParseIPv6(const std::string& text, std::array<unsigned char, 16>& out) {
  return detail::SystemInetPton(true, text, out.data());
}

}  // namespace net
