/*
 * Decodes, checks and writes UTF-8. Decode holds the validity rules, and the functions that walk a
 * text advance by the size it returns, so they agree on what a bad byte is. Append goes the other
 * way, from code point to bytes. No state is kept between calls.
 */
#include "cli/core/utf8.h"

namespace core::utf8 {

Rune Decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  // A bad sequence takes one byte only, and the caller tries again at the next: a cut E2 82 gives
  // two bad runes.
  const Rune bad{kReplacement, 1, true};
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, false};

  // The allowed range of the second byte rules out overlong forms,
  // surrogates and values past U+10FFFF.
  const std::size_t size = LengthFromFirstByte(b0);
  // Must come before byte(1) is read; the subtraction cannot wrap because pos is inside the text.
  if (size == 0 || text.size() - pos < size) return bad;
  unsigned char lo = 0x80, hi = 0xBF;
  // E0 and F0 raise the lower bound against overlong forms; ED lowers the upper one against
  // surrogates, F4 against values past U+10FFFF.
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  if (byte(1) < lo || byte(1) > hi) return bad;
  for (std::size_t i = 2; i < size; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return bad;
  }
  // The shift leaves the first byte's payload mask: 0x1F, 0x0F or 0x07. For C3 A9 that is 3, then
  // (3 << 6) | 0x29 = 0xE9.
  char32_t rune = b0 & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) rune = (rune << 6) | (byte(i) & 0x3F);
  return {rune, size, false};
}

std::size_t SequenceLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const Rune r = Decode(text, pos);
  return r.bad ? 0 : r.size;
}

std::size_t LengthFromFirstByte(unsigned char first) {
  if (first < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and 80 to BF only continue a sequence.
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

void Append(std::string& out, char32_t rune) {
  // Done before the length is chosen, so the replacement takes the three-byte branch.
  if ((rune >= 0xD800 && rune <= 0xDFFF) || rune > 0x10FFFF) rune = kReplacement;
  const auto put = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (rune < 0x80) {
    put(rune);
  } else if (rune < 0x800) {
    put(0xC0 | (rune >> 6));
    put(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    // U+20AC becomes E2 82 AC.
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

bool Valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune r = Decode(text, pos);
    if (r.bad) return false;
    pos += r.size;
  }
  return true;
}

std::size_t Count(std::string_view text) {
  std::size_t count = 0;
  // Ends because Decode takes at least one byte, even for a bad one.
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += Decode(text, pos).size;
  return count;
}

std::string Sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // Runs of ASCII go in one piece.
    std::size_t run = pos;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    out.append(text.substr(pos, run - pos));
    pos = run;
    // Decode needs a byte at pos, so text that ends in ASCII stops here.
    if (pos == text.size()) break;
    const Rune r = Decode(text, pos);
    // Tests the flag and not the value, since a U+FFFD already in the text is valid.
    if (r.bad) {
      Append(out, kReplacement);
    } else {
      out.append(text.substr(pos, r.size));
    }
    pos += r.size;
  }
  return out;
}

}  // namespace core::utf8
