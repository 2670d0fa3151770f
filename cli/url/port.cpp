/*
 * Checks port texts, turns them into numbers and supplies the scheme's default. The syntax check
 * and the range check are separate, so a URL can parse and still have a port that PortNumber
 * rejects.
 */
#include "cli/url/port.h"

namespace url {

std::optional<unsigned> PortNumber(std::string_view port) {
  unsigned value = 0;
  if (port.empty()) return std::nullopt;
  for (const char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Testing after each digit keeps the value from overflowing, however long the text. Leading
    // zeros are allowed: "0080" gives 80.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

core::Error InvalidPort(std::string_view port) {
  return core::Fail("dial tcp: address " + ShownText(port) + ": invalid port");
}

std::string DefaultPort(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  if (scheme == "socks5" || scheme == "socks5h") return "1080";
  return "";
}

std::string PortOrDefault(const URL& u) {
  std::string port = u.Port();
  // The scheme is compared in lower case, the form in which Parse stores it.
  return port.empty() ? DefaultPort(u.Scheme) : port;
}

namespace detail {

bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (const char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace detail
}  // namespace url
