/*
 * Sorts a host's text into address or name and spots names that other readers would take for
 * addresses. ReadHostForm decides first, by a strict dotted-quad check and then the IPv6 parser.
 * RefuseAddressLikeName fails only for hosts that it calls names and that ReadAsAddressElsewhere
 * finds address-shaped.
 */
#include "cli/net/host_form.h"

#include <array>
#include <string>

#include "cli/net/ip_address.h"

namespace net {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool hexDigit(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Four decimal parts of 0 to 255, none with a leading zero.
bool canonicalDottedQuad(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (s.empty() || s.front() != '.') return false;
      s.remove_prefix(1);
    }
    // Up to four digits are read, one more than allowed, so "1234" ends with n at 4 and is
    // refused, while value cannot pass 9999 however long the digits run.
    size_t n = 0;
    unsigned value = 0;
    while (n < s.size() && n < 4 && digit(s[n])) value = value * 10 + (s[n++] - '0');
    if (n == 0 || n > 3 || value > 255 || (n > 1 && s.front() == '0')) return false;
    s.remove_prefix(n);
  }
  // Text after the fourth part, as in "1.2.3.4.5" or "1.2.3.4.", makes it no address.
  return s.empty();
}

}  // namespace

HostForm ReadHostForm(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (canonicalDottedQuad(host)) return HostForm::ipv4;
  if (host.find(':') == std::string_view::npos) return HostForm::name;
  // The zone ("%eth0") names an interface, not part of the address.
  std::array<unsigned char, 16> v6{};
  const std::string_view address = host.substr(0, host.find('%'));
  if (ParseIPv6(std::string(address), v6)) {
    return HostForm::ipv6;
  }
  return HostForm::name;
}

bool DigitsAndDots(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!digit(c) && c != '.') return false;
  }
  return true;
}

bool ReadAsAddressElsewhere(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return false;
  int parts = 0;
  for (;;) {
    const size_t dot = name.find('.');
    std::string_view part = name.substr(0, dot);
    if (++parts > 4) return false;
    bool ok = !part.empty();
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
      for (char c : part.substr(2)) ok = ok && hexDigit(c);
    } else {
      for (char c : part) ok = ok && digit(c);
    }
    if (!ok) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

core::Status RefuseAddressLikeName(std::string_view host, std::string_view stack) {
  if (ReadHostForm(host) != HostForm::name || !ReadAsAddressElsewhere(host)) return {};
  return core::Fail("lookup " + std::string(host) + ": not a canonical IP address, refused (" +
                    std::string(stack) + " would read it as one)");
}

}  // namespace net
