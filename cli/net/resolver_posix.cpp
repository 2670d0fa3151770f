#include "cli/net/resolver.h"

#include <boost/system/error_code.hpp>
#include <string_view>

#include "cli/core/ascii.h"
#include "cli/net/host_form.h"

namespace net {
namespace {

bool isLocalhost(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return core::ascii::EqualFold(name, "localhost");
}

}  // namespace

core::Result<std::vector<boost::asio::ip::address>> ResolveHost(const std::string& host) {
  using boost::asio::ip::address;
  // Only a canonical dotted quad or an IPv6 literal is an address; every
  // other text is a name. Asio's reader, not ParseIPv6: an IPv6 literal may
  // carry a zone.
  if (ReadHostForm(host) != HostForm::name) {
    boost::system::error_code bad;
    address literal = boost::asio::ip::make_address(host, bad);
    if (!bad) return std::vector<address>{literal};
  }
  // The loopback addresses, in the order a typical /etc/hosts lists them.
  if (isLocalhost(host)) {
    return std::vector<address>{boost::asio::ip::address_v4::loopback(),
                                boost::asio::ip::address_v6::loopback()};
  }
  return LookUpName(host);
}

}  // namespace net
