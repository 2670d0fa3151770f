// ASCII helpers for protocol words, names and settings: classes of bytes,
// lower case, case-insensitive comparison and trimming. Bytes above 0x7F
// are never changed or matched across case.
#pragma once

#include <string>
#include <string_view>

namespace core::ascii {

// What the trims take away: blanks (space, tab) and Go's ASCII white space.
inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kSpace = " \t\n\v\f\r";

constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hex digit, or -1.
constexpr int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToLower(std::string_view text);

// Equal when A-Z and a-z are taken as the same.
bool EqualFold(std::string_view a, std::string_view b);

// The text without the bytes of `set` at its start, end or both.
std::string_view TrimLeft(std::string_view text, std::string_view set = kBlanks);
std::string_view TrimRight(std::string_view text, std::string_view set = kBlanks);
std::string_view Trim(std::string_view text, std::string_view set = kBlanks);

}  // namespace core::ascii
