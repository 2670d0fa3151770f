#include "cli/cf/v3_query.h"

#include "cli/url/url.h"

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
  auto link = url::Parse(href);
  if (!link.ok() || link->Scheme.empty() || !link->Opaque.empty() || link->OmitHost) {
    return core::Fail("next page link \"" + std::string(href) + "\" is not an absolute URL");
  }
  std::string path = link->EscapedPath();
  if (path.empty()) path = "/";
  if (link->ForceQuery || !link->RawQuery.empty()) path += "?" + link->RawQuery;
  return path;
}

}  // namespace cf
