#include "cli/opts/strconv.h"

#include <optional>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/core/utf8.h"

namespace opts {
namespace {

core::Error InvalidSyntax() { return core::Fail("invalid syntax"); }

// The byte a one-letter escape stands for, or nothing.
std::optional<char> SimpleEscape(char kind) {
  switch (kind) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case '\\':
      return '\\';
    case '"':
      return '"';
  }
  return std::nullopt;
}

// \xHH (one byte, UTF-8 or not), \uHHHH or \UHHHHHHHH (a code point) at
// `pos`, just after the letter.
bool HexEscape(char kind, std::string_view text, std::size_t& pos, std::string& out) {
  const std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 8;
  if (text.size() - pos < digits) return false;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = core::ascii::HexValue(text[pos + i]);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  pos += digits;
  if (kind == 'x') {
    out.push_back(static_cast<char>(value));
    return true;
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  core::utf8::Append(out, value);
  return true;
}

// \OOO: three octal digits making one byte; `first` is the first digit,
// `pos` just after it.
bool OctalEscape(char first, std::string_view text, std::size_t& pos, std::string& out) {
  unsigned value = first - '0';
  if (text.size() - pos < 2) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    const char d = text[pos + i];
    if (d < '0' || d > '7') return false;
    value = (value << 3) | (d - '0');
  }
  pos += 2;
  if (value > 255) return false;
  out.push_back(static_cast<char>(value));
  return true;
}

// Reads one character or escape of a double-quoted literal at `pos` and
// appends it to `out`. Returns false on a malformed escape.
bool UnquoteChar(std::string_view text, std::size_t& pos, std::string& out) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c >= 0x80) {
    const core::utf8::Rune r = core::utf8::Decode(text, pos);
    core::utf8::Append(out, r.value);
    pos += r.size;
    return true;
  }
  if (c != '\\') {
    out.push_back(static_cast<char>(c));
    ++pos;
    return true;
  }
  if (pos + 1 >= text.size()) return false;
  const char kind = text[pos + 1];
  pos += 2;
  if (const std::optional<char> byte = SimpleEscape(kind)) {
    out.push_back(*byte);
    return true;
  }
  if (kind == 'x' || kind == 'u' || kind == 'U') return HexEscape(kind, text, pos, out);
  if (kind >= '0' && kind <= '7') return OctalEscape(kind, text, pos, out);
  return false;
}

}  // namespace

core::Result<std::string> Unquote(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"') return InvalidSyntax();
  const std::size_t end = quoted.find('"', 1);
  if (end == std::string_view::npos) return InvalidSyntax();

  // Plain text between the quotes is taken as it is.
  const std::string_view inner = quoted.substr(1, end - 1);
  if (inner.find_first_of("\\\n") == std::string_view::npos && core::utf8::Valid(inner)) {
    if (end + 1 != quoted.size()) return InvalidSyntax();
    return std::string(inner);
  }

  std::string out;
  std::size_t pos = 1;
  while (pos < quoted.size() && quoted[pos] != '"') {
    if (quoted[pos] == '\n' || !UnquoteChar(quoted, pos, out)) return InvalidSyntax();
  }
  if (pos + 1 != quoted.size()) return InvalidSyntax();  // no closing quote, or text after it
  return out;
}

core::Result<std::int32_t> ParseInt32(std::string_view text) {
  const auto failure = [&](const char* reason) {
    return core::Fail("strconv.ParseInt: parsing " + core::Quote(text) + ": " + reason);
  };
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return failure("invalid syntax");

  // Like Go, the first digit that takes the magnitude past 32 bits decides
  // "out of range", whatever follows it.
  constexpr std::uint64_t kMaxMagnitude = 0xFFFFFFFFu;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return failure("invalid syntax");
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    if (magnitude > kMaxMagnitude) {
      overflow = true;
      break;
    }
  }
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
  if (overflow || (!negative && magnitude >= kLimit) || (negative && magnitude > kLimit)) {
    return failure("value out of range");
  }
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(value);
}

}  // namespace opts
