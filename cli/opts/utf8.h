// UTF-8 stepping with the usual lenient rule for bad input: each byte that
// does not start a valid, shortest-form sequence of a code point outside the
// surrogate range counts as one character, U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace opts {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct DecodedRune {
  char32_t rune;
  std::size_t size;  // bytes taken, at least 1
};

// The character that starts at byte `pos` (pos < text.size()).
DecodedRune DecodeRune(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of `rune` (U+FFFD for surrogates and values past U+10FFFF).
void AppendRune(std::string& out, char32_t rune);

// Whether every byte of `text` belongs to a valid sequence.
bool ValidUTF8(std::string_view text);

// The number of characters of `text`.
std::size_t RuneCount(std::string_view text);

}  // namespace opts
