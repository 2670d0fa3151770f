// POSIX implementation of the IP address reader.

#include <arpa/inet.h>

#include "cli/net/ip_address.h"

namespace net::detail {

bool SystemInetPton(bool v6, const std::string& text, unsigned char* out) {
  return inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), out) == 1;
}

}  // namespace net::detail
