/*
 * Copies text into a string, writing control and format characters as visible escapes. AppendShown
 * alternates two steps: it copies a run of plain bytes in one piece, then hands the byte that
 * ended the run to AppendOne, which classifies it and returns how many bytes it used. Shown does
 * the same into a fresh string, and AppendShownKeepingHighlights applies it between the highlight
 * sequences it lets through. Nothing is remembered between calls, so a UTF-8 sequence split over
 * two calls is judged as bad bytes.
 */
#include "cli/console/shown_text.h"

#include <array>

#include "cli/console/cell_text.h"
#include "cli/console/report.h"
#include "cli/core/format_char.h"
#include "cli/core/utf8.h"

namespace console {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes shown as they are without a look at their neighbours: printable
// ASCII and tab.
constexpr std::array<bool, 256> PlainTable() {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = true;
  plain['\t'] = true;
  return plain;
}
// Line feed is left out because its form depends on the caller's LineFeeds; it has to reach
// AppendOne.
constexpr std::array<bool, 256> kPlain = PlainTable();

void AppendHexByte(std::string& out, std::string_view prefix, unsigned value) {
  out.append(prefix);
  out.push_back(kHex[(value >> 4) & 0xF]);
  out.push_back(kHex[value & 0xF]);
}

void AppendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      AppendHexByte(out, "\\x", c);
  }
}

// "\u202e" for a format character, "\U000e0041" above U+FFFF.
void AppendFormatChar(std::string& out, char32_t rune) {
  // The first shift picks the top digit: U+202E starts at 12 and gives 2, 0, 2, e; wide values
  // start at 28 for eight digits.
  const bool wide = rune > 0xFFFF;
  out.append(wide ? "\\U" : "\\u");
  for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
    out.push_back(kHex[(rune >> shift) & 0xF]);
}

// Shows text[pos...] and gives the number of bytes consumed.
std::size_t AppendOne(std::string& out, std::string_view text, std::size_t pos, LineFeeds feeds) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) {
    if (c == 0x7F || (c < 0x20 && c != '\t' && !(c == '\n' && feeds == LineFeeds::kKeep))) {
      AppendControl(out, c);
    } else {
      // From AppendShown only a kept line feed gets here, as the run has already taken the other
      // plain bytes.
      out.push_back(static_cast<char>(c));
    }
    return 1;
  }
  const std::size_t n = core::utf8::SequenceLength(text, pos);
  if (n == 0) {
    // A bad byte: kept, unless an 8-bit terminal would take it for C1.
    if (c <= 0x9F) {
      AppendHexByte(out, "\\x", c);
    } else {
      out.push_back(static_cast<char>(c));
    }
    // Only the bad byte is used up, so the next one is judged afresh: in C2 1B the C2 is kept and
    // the 1B still becomes an escape.
    return 1;
  }
  // A valid sequence that starts at 0x80 or above has at least two bytes, so this index is in
  // range. After 0xC2 the second byte equals the code point: C2 9B is U+009B.
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (n == 2 && c == 0xC2 && second <= 0x9F) {
    AppendHexByte(out, "\\u00", second);  // U+0080..U+009F
    return n;
  }
  const char32_t rune = core::utf8::Decode(text, pos).value;
  if (core::IsFormatChar(rune)) {
    AppendFormatChar(out, rune);
  } else {
    out.append(text.substr(pos, n));
  }
  return n;
}

}  // namespace

void AppendShown(std::string& out, std::string_view text, LineFeeds feeds) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of bytes that are shown as they are go in one piece.
    std::size_t run = pos;
    while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.substr(pos, run - pos));
    pos = run;
    if (pos < text.size()) pos += AppendOne(out, text, pos, feeds);
  }
}

std::string Shown(std::string_view text, LineFeeds feeds) {
  std::string out;
  // A lower bound: each escape is longer than the bytes it replaces.
  out.reserve(text.size());
  AppendShown(out, text, feeds);
  return out;
}

void AppendShownKeepingHighlights(std::string& out, std::string_view text) {
  for (;;) {
    const std::size_t esc = text.find('\x1b');
    // Without an ESC, esc is npos and this takes all the remaining text.
    const std::string_view before = text.substr(0, esc);
    AppendShown(out, before, LineFeeds::kShow);
    if (esc == std::string_view::npos) return;
    text.remove_prefix(esc);
    bool kept = false;
    for (const std::string_view own : {kEntityStart, kHeaderStart, kHighlightEnd}) {
      if (text.starts_with(own)) {
        out.append(own);
        text.remove_prefix(own.size());
        kept = true;
        break;
      }
    }
    if (!kept) {
      // Only the ESC byte is replaced; what followed it goes through the next round as ordinary
      // text.
      out += "\\x1b";
      text.remove_prefix(1);
    }
  }
}

}  // namespace console
