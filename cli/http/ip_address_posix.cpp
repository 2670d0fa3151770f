// POSIX implementation of the IP address reader.
#ifndef _WIN32

#include <arpa/inet.h>

#include "cli/http/ip_address.h"

namespace http {

bool ParseIPv4(const std::string& text, std::array<unsigned char, 4>& out) {
  return inet_pton(AF_INET, text.c_str(), out.data()) == 1;
}

bool ParseIPv6(const std::string& text, std::array<unsigned char, 16>& out) {
  return inet_pton(AF_INET6, text.c_str(), out.data()) == 1;
}

}  // namespace http

#endif  // _WIN32
