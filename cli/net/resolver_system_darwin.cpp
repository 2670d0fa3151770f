// Name lookups by the system's getaddrinfo, for Apple systems: there the C
// library is always the system's own, and its resolver also knows the names
// the system's directory services and mDNS give.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "cli/net/domain_name.h"
#include "cli/net/host_form.h"
#include "cli/net/resolver.h"

namespace net {

core::Result<std::vector<boost::asio::ip::address>> LookUpName(const std::string& name) {
  // getaddrinfo would read "010.0.0.1" or "127.1" as an address of its own.
  if (auto refused = RefuseAddressLikeName(name, "the system's resolver"); !refused.ok()) {
    return refused.error();
  }
  if (auto refused = RefuseOddName(name); !refused.ok()) return refused.error();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int status = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (status != 0) {
    std::string cause = status == EAI_NONAME ? "no such host" : gai_strerror(status);
    return core::Fail("lookup " + name + ": " + cause);
  }
  std::vector<boost::asio::ip::address> addresses;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      boost::asio::ip::address_v4::bytes_type bytes;
      std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr,
                  bytes.size());
      addresses.emplace_back(boost::asio::ip::address_v4(bytes));
    } else if (a->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      boost::asio::ip::address_v6::bytes_type bytes;
      std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
      addresses.emplace_back(boost::asio::ip::address_v6(bytes, in6->sin6_scope_id));
    }
  }
  freeaddrinfo(found);
  if (addresses.empty()) return core::Fail("lookup " + name + ": no such host");
  return addresses;
}

}  // namespace net
