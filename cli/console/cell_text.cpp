#include "cli/console/cell_text.h"

#include "cli/core/ascii.h"
#include "cli/core/utf8.h"

namespace console {

namespace {

// Number of digits (at most two) starting at pos.
std::size_t Digits(std::string_view text, std::size_t pos) {
  std::size_t n = 0;
  while (n < 2 && pos + n < text.size() && core::ascii::IsDigit(text[pos + n])) ++n;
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

}  // namespace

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

std::size_t VisibleWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = core::utf8::SequenceLength(text, i);
    width += n == 3 ? 2 : 1;
    i += n == 0 ? 1 : n;
  }
  return width;
}

}  // namespace console
