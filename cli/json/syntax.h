// Descriptions of malformed JSON in the reference decoder's words
// ("invalid character 'x' looking for beginning of value", "unexpected end of
// JSON input", ...). The parser uses them to report why a text was refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace json {

// Nesting deeper than this many arrays and objects is refused.
inline constexpr size_t kMaxDepth = 10000;

// The first syntax error of a whole document: exactly one value with only
// white space around it. Success when the text is well-formed.
core::Status WholeSyntaxError(std::string_view text);

// The first syntax error of the first value of a text: "EOF" when there is
// nothing but white space, "unexpected EOF" when the value is cut short,
// both of the kind kEndOfInput. Success when the first value is well-formed.
core::Status FirstSyntaxError(std::string_view text);

}  // namespace json
