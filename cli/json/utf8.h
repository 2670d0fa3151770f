// UTF-8 decoding with the reference decoder's treatment of bad input: a
// byte that does not start a valid, shortest-form sequence of a code point
// (surrogates and values above U+10FFFF excluded) is one bad byte on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at the start of a non-empty text. Gives its length
// in bytes; a bad byte gives length 1 and sets bad.
size_t Decode(std::string_view text, char32_t& rune, bool& bad);

// Appends the UTF-8 encoding of a valid code point.
void Append(std::string& out, char32_t rune);

// The text with every bad byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);

}  // namespace json::utf8
