/*
 * Reads, writes and checks UTF-8 text one code point at a time. DecodeRune does the reading, and
 * ValidUTF8 and RuneCount loop over it, moving on by the size it returns. That size is 1 even for
 * a bad byte, so both loops end. AppendRune goes the other way, from code point to bytes.
 */
#include "cli/opts/utf8.h"

namespace opts {

DecodedRune DecodeRune(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = byte(0);
  const DecodedRune bad{kReplacementChar, 1};
  if (b0 < 0x80) return {b0, 1};

  // Length and the allowed range of the second byte, which rules out
  // overlong forms, surrogates and values past U+10FFFF.
  std::size_t size = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 fall through to bad, as they could only start overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return bad;
  }
  // Must come before byte(1) is read, or a cut-off sequence would be read past the end of the
  // text.
  if (left < size) return bad;
  if (byte(1) < lo || byte(1) > hi) return bad;
  for (std::size_t i = 2; i < size; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return bad;
  }

  // The mask keeps the lead byte's payload bits. For E2 82 AC it is 0x0F, and rune goes 0x2, 0x82,
  // 0x20AC.
  char32_t rune = b0 & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) rune = (rune << 6) | (byte(i) & 0x3F);
  return {rune, size};
}

void AppendRune(std::string& out, char32_t rune) {
  if ((rune >= 0xD800 && rune <= 0xDFFF) || rune > 0x10FFFF) rune = kReplacementChar;
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (rune < 0x80) {
    put(rune);
  } else if (rune < 0x800) {
    put(0xC0 | (rune >> 6));
    put(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    put(0xE0 | (rune >> 12));
    put(0x80 | ((rune >> 6) & 0x3F));
    put(0x80 | (rune & 0x3F));
  } else {
    put(0xF0 | (rune >> 18));
    put(0x80 | ((rune >> 12) & 0x3F));
    put(0x80 | ((rune >> 6) & 0x3F));
    put(0x80 | (rune & 0x3F));
  }
}

bool ValidUTF8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedRune r = DecodeRune(text, pos);
    // U+FFFD properly written in the text has size 3, so size 1 is what marks a bad byte.
    if (r.rune == kReplacementChar && r.size == 1) return false;
    pos += r.size;
  }
  return true;
}

std::size_t RuneCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += DecodeRune(text, pos).size;
  return count;
}

}  // namespace opts
