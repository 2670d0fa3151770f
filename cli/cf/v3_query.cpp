#include "cli/cf/v3_query.h"

namespace cf {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string PercentEncode(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace

std::string FilterValue(std::string_view value) {
  std::string piece;
  piece.reserve(value.size());
  for (const char c : value) {
    if (c == '%') {
      piece += "%25";
    } else if (c == ',') {
      piece += "%2C";
    } else {
      piece.push_back(c);
    }
  }
  return PercentEncode(piece);
}

core::Result<std::string> LinkPath(std::string_view href) {
  if (href.starts_with("/")) return std::string(href);
  const size_t scheme_end = href.find("://");
  const size_t first_delimiter = href.find_first_of("/?#");
  if (scheme_end == std::string_view::npos || scheme_end == 0 || first_delimiter < scheme_end) {
    return core::Fail("next page link \"" + std::string(href) + "\" is not an absolute URL");
  }
  std::string_view rest = href.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find('#'));
  const size_t path = rest.find_first_of("/?");
  if (path == std::string_view::npos) return std::string("/");
  if (rest[path] == '?') return "/" + std::string(rest.substr(path));
  return std::string(rest.substr(path));
}

}  // namespace cf
