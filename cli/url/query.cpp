/*
 * Builds query strings and offers the package's public escaping functions, each a fixed mode of
 * detail::Escape.
 */
#include <string>

#include "cli/url/escape.h"
#include "cli/url/url.h"

namespace url {

std::string EncodeQuery(const Values& values) {
  std::string out;
  for (const auto& [key, list] : values) {
    const std::string escaped_key = QueryEscape(key);
    // A key with several values is repeated, as in "a=1&a=2". A key with an empty list writes
    // nothing, while an empty value still gives "a=".
    for (const auto& value : list) {
      if (!out.empty()) out.push_back('&');
      out += escaped_key + "=" + QueryEscape(value);
    }
  }
  return out;
}

std::string QueryEscape(std::string_view text) {
  return detail::Escape(text, detail::Mode::QueryComponent);
}

std::string PercentEncode(std::string_view text) {
  return detail::Escape(text, detail::Mode::Unreserved);
}

std::string PathEscape(std::string_view path) { return detail::Escape(path, detail::Mode::Path); }

}  // namespace url
