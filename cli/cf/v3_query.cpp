/*
 * Escapes one filter value in two passes, percent and comma first, so that "a,b" ends up as
 * "a%252Cb".
 */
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

}  // namespace cf
