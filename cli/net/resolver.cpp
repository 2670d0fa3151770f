/*
 * Turns a host into addresses, trying an IP literal first, then "localhost", and leaving only
 * other names to the platform's LookUpName.
 */
#include "cli/net/resolver.h"

#include <boost/system/error_code.hpp>

namespace net {
namespace {

bool isLocalhost(const std::string& host) {
  std::string name = host;
  // One final dot is dropped and ASCII case folded, so "LOCALHOST." matches too.
  if (!name.empty() && name.back() == '.') name.pop_back();
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return name == "localhost";
}

}  // namespace

core::Result<std::vector<boost::asio::ip::address>> ResolveHost(const std::string& host) {
  using boost::asio::ip::address;
  // With an error code, make_address reports a non-literal here instead of throwing.
  boost::system::error_code bad;
  address literal = boost::asio::ip::make_address(host, bad);
  if (!bad) return std::vector<address>{literal};
  // The loopback addresses, in the order a typical /etc/hosts lists them.
  if (isLocalhost(host)) {
    return std::vector<address>{boost::asio::ip::address_v4::loopback(),
                                boost::asio::ip::address_v6::loopback()};
  }
  return LookUpName(host);
}

}  // namespace net
