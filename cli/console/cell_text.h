// Measuring text the way the reports and the prompt's line editor lay it out
// on a terminal: colour sequences and visible width.
// Pure functions; any byte sequence is accepted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// The text without colour sequences: ESC "[", optionally one or two digits
// that may be followed by ";" and one or two digits, then "m", "|" or "K".
std::string RemoveColorSequences(std::string_view text);

// Columns taken by the text: a character encoded in exactly three bytes
// counts two, every other character and every ill-formed byte counts one.
std::size_t VisibleWidth(std::string_view text);

}  // namespace console
