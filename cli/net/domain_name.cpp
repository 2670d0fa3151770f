#include "cli/net/domain_name.h"

#include <string>

#include "cli/core/ascii.h"
#include "cli/net/host_form.h"

namespace net {

bool IsDomainName(std::string_view s) {
  // The root is a name; the length leaves room for the wire form's first
  // and last length bytes.
  if (s == ".") return true;
  const size_t l = s.size();
  if (l == 0 || l > 254 || (l == 254 && s.back() != '.')) return false;
  char last = '.';
  bool nonNumeric = false;  // a letter, underscore or hyphen seen
  size_t partLength = 0;
  for (char c : s) {
    if (core::ascii::IsLetter(c) || c == '_') {
      nonNumeric = true;
      ++partLength;
    } else if (core::ascii::IsDigit(c)) {
      ++partLength;
    } else if (c == '-') {
      // No hyphen right after a dot.
      if (last == '.') return false;
      ++partLength;
      nonNumeric = true;
    } else if (c == '.') {
      // No dot right after a dot or a hyphen.
      if (last == '.' || last == '-') return false;
      if (partLength > 63 || partLength == 0) return false;
      partLength = 0;
    } else {
      return false;
    }
    last = c;
  }
  if (last == '-' || partLength > 63) return false;
  return nonNumeric;
}

core::Status RefuseOddName(std::string_view host) {
  if (ReadHostForm(host) != HostForm::name || IsDomainName(host) || DigitsAndDots(host)) return {};
  return core::Fail("lookup " + std::string(host) + ": no such host");
}

}  // namespace net
