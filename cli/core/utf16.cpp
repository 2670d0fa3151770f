/*
 * Converts between UTF-8 and UTF-16 one code point at a time, leaving the checking of bytes and
 * the U+FFFD replacement to the utf8 functions.
 */
#include "cli/core/utf16.h"

#include "cli/core/utf8.h"

namespace core::utf16 {

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  // One unit per byte is enough: up to three bytes give one unit, four bytes give two.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Rune rune = utf8::Decode(text, pos);
    pos += rune.size;
    if (rune.value < 0x10000) {
      out.push_back(static_cast<char16_t>(rune.value));
    } else {
      // U+1F600 gives v = 0xF600, so the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
      // 0xDE00.
      const char32_t v = rune.value - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      utf8::Append(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      // The low half was used up with the high one.
      ++i;
    } else {
      // A lone surrogate is written as U+FFFD by Append.
      utf8::Append(out, unit);
    }
  }
  return out;
}

}  // namespace core::utf16
