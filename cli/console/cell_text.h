// Measuring text the way the reports and the prompt's line editor lay it out
// on a terminal: trailing blanks, colour sequences and visible width.
// Pure functions; any byte sequence is accepted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// The text without its trailing spaces and tabs.
std::string_view TrimTrailingBlanks(std::string_view text);

// The text without colour sequences: ESC "[", optionally one or two digits
// that may be followed by ";" and one or two digits, then "m", "|" or "K".
std::string RemoveColorSequences(std::string_view text);

// Length of the well-formed UTF-8 character starting at text[pos], or 0 when
// the byte there does not start one (overlong forms, surrogates and code
// points above U+10FFFF are not well-formed).
std::size_t Utf8CharLength(std::string_view text, std::size_t pos);

// Columns taken by the text: a character encoded in exactly three bytes
// counts two, every other character and every ill-formed byte counts one.
std::size_t VisibleWidth(std::string_view text);

}  // namespace console
