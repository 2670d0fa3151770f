#include "cli/console/cell_text.h"

namespace console {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Number of digits (at most two) starting at pos.
std::size_t Digits(std::string_view text, std::size_t pos) {
  std::size_t n = 0;
  while (n < 2 && pos + n < text.size() && IsDigit(text[pos + n])) ++n;
  return n;
}

bool IsTerminator(std::string_view text, std::size_t pos) {
  return pos < text.size() && (text[pos] == 'm' || text[pos] == '|' || text[pos] == 'K');
}

// Length of the colour sequence starting at pos, or 0 when none starts there.
// Longer forms are tried first, as a greedy pattern match would.
std::size_t ColorSequenceLength(std::string_view text, std::size_t pos) {
  if (text.substr(pos, 2) != "\x1b[") return 0;
  const std::size_t start = pos + 2;
  for (std::size_t first = Digits(text, start);; --first) {
    const std::size_t after_first = start + first;
    if (first > 0 && after_first < text.size() && text[after_first] == ';') {
      for (std::size_t second = Digits(text, after_first + 1); second > 0; --second) {
        const std::size_t end = after_first + 1 + second;
        if (IsTerminator(text, end)) return end + 1 - pos;
      }
    }
    if (IsTerminator(text, after_first)) return after_first + 1 - pos;
    if (first == 0) return 0;
  }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string_view TrimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end);
}

std::string RemoveColorSequences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = ColorSequenceLength(text, i); n > 0) {
      i += n;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
  auto at = [&](std::size_t i) -> int {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : -1;
  };
  const int lead = at(0);
  if (lead < 0) return 0;
  if (lead < 0x80) return 1;
  // Allowed range of the second byte, which rules out overlong forms,
  // surrogates and values beyond U+10FFFF.
  int low = 0x80, high = 0xBF;
  std::size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const int second = at(1);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    const int c = at(i);
    if (c < 0 || !IsContinuation(static_cast<unsigned char>(c))) return 0;
  }
  return length;
}

std::size_t VisibleWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8CharLength(text, i);
    width += n == 3 ? 2 : 1;
    i += n == 0 ? 1 : n;
  }
  return width;
}

}  // namespace console
