// UTF-8 decoding and encoding, the one copy every layer uses. A byte that
// does not start a valid, shortest-form sequence of a code point (surrogates
// and values above U+10FFFF excluded) is one bad byte on its own, as Go's
// decoder reads it; callers choose what a bad byte becomes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Rune {
  char32_t value;    // kReplacement for a bad byte
  std::size_t size;  // bytes taken: 1 to 4 (1 for a bad byte)
  bool bad;
};

// The code point that starts at byte `pos` (pos < text.size()).
Rune Decode(std::string_view text, std::size_t pos = 0);

// The length of the valid sequence at `pos`, or 0 for a bad byte or the end.
std::size_t SequenceLength(std::string_view text, std::size_t pos);

// The length a first byte announces (2 to 4; 1 for ASCII), or 0 for a byte
// that cannot start a sequence: what a reader fed byte by byte waits for.
std::size_t LengthFromFirstByte(unsigned char first);

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF are written as U+FFFD.
void Append(std::string& out, char32_t rune);

// Whether every byte of the text belongs to a valid sequence.
bool Valid(std::string_view text);

// The number of code points, each bad byte counting as one.
std::size_t Count(std::string_view text);

// The text with every bad byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);

}  // namespace core::utf8
