// Letter-case-insensitive matching of a member key to a field key, as the
// reference decoder does it: ASCII letters match either case, and "k" and
// "s" also match the Kelvin sign (U+212A) and the long s (U+017F), the two
// other code points that fold to an ASCII letter. Field keys are ASCII in
// this program; a non-ASCII letter in a field key matches only itself.
#pragma once

#include <string_view>

namespace json {

bool EqualFoldKey(std::string_view field_key, std::string_view member_key);

}  // namespace json
