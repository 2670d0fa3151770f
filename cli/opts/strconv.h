// Conversions of option values, with the same acceptance and failure texts
// as Go's strconv: Unquote for values written in double quotes and
// ParseInt32 for decimal integer options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace opts {

// Removes the double quotes around `quoted` and resolves its backslash
// escapes (\a \b \f \n \r \t \v \\ \" \xHH \OOO \uHHHH \UHHHHHHHH). Fails with
// "invalid syntax" when the text is not exactly one well-formed double-quoted
// literal.
core::Result<std::string> Unquote(std::string_view quoted);

// A decimal integer with an optional sign, within the 32-bit signed range.
// Fails with `strconv.ParseInt: parsing "TEXT": invalid syntax` or
// `...: value out of range`.
core::Result<std::int32_t> ParseInt32(std::string_view text);

}  // namespace opts
