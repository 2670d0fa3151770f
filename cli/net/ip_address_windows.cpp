// Windows implementation of the IP address reader (Winsock).

#include <winsock2.h>
#include <ws2tcpip.h>

#include "cli/net/ip_address.h"

namespace net {

bool ParseIPv4(const std::string& text, std::array<unsigned char, 4>& out) {
  return inet_pton(AF_INET, text.c_str(), out.data()) == 1;
}

bool ParseIPv6(const std::string& text, std::array<unsigned char, 16>& out) {
  return inet_pton(AF_INET6, text.c_str(), out.data()) == 1;
}

}  // namespace net
