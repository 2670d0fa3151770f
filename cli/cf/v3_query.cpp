#include "cli/cf/v3_query.h"

#include "cli/url/url.h"

namespace cf {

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
  return url::PercentEncode(piece);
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
