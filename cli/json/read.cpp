/*
 * Makes one pass over a JSON text, tracking whether it is inside a string, and copies the text
 * only at the first rewrite. The scan keeps reading the original while edits go to the copy, so
 * each edit must keep the length. Malformed input is stepped over without being reported here.
 * Wording type errors is separate and shares no state with the scan.
 */
#include "cli/json/read.h"

#include <string>

#include "cli/core/ascii.h"

namespace json {
namespace {

using core::ascii::IsDigit;

// The value of four hex digits at text[i], or -1.
long Hex4(std::string_view text, size_t i) {
  if (i + 4 > text.size()) return -1;
  long v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const int digit = core::ascii::HexValue(text[k]);
    if (digit < 0) return -1;
    v = v * 16 + digit;
  }
  return v;
}

// Length of the JSON number at text[i] (longest match), 0 if there is none.
size_t NumberLength(std::string_view text, size_t i) {
  const size_t start = i;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  // A leading zero ends the integer part: 012 gives length 1, and the caller then scans 12 as
  // another number.
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return 0;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return 0;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  return i - start;
}

// Whether RapidJSON might refuse a well-formed number as too large: a
// positive exponent of 100 or more, or hundreds of digits.
bool MayOverflow(std::string_view number) {
  if (number.size() >= 300) return true;
  size_t e = 0;
  while (e < number.size() && number[e] != 'e' && number[e] != 'E') ++e;
  if (e == number.size()) return false;
  std::string_view exponent = number.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '-') return false;
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.remove_prefix(1);
  return exponent.size() >= 3;
}

}  // namespace

Prepared Prepare(std::string_view text) {
  Prepared p;
  const auto rewrite = [&](size_t at, std::string_view bytes) {
    if (!p.changed) {
      p.text.assign(text);
      p.changed = true;
    }
    p.text.replace(at, bytes.size(), bytes);
  };
  bool in_string = false;
  size_t ordinal = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_string) {
      if (c == '"') {
        in_string = false;
        ++i;
      } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
        const long cp = Hex4(text, i + 2);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
          // The second escape must follow at once, six bytes after the first backslash.
          const bool has_low = cp <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
                               text[i + 7] == 'u' && Hex4(text, i + 8) >= 0xDC00 &&
                               Hex4(text, i + 8) <= 0xDFFF;
          if (has_low) {
            i += 12;
            continue;
          }
          // Four digits replace four. Only this escape changes; the one after it is examined on
          // its own.
          rewrite(i + 2, "fffd");
        }
        i += cp >= 0 ? 6 : 2;
      } else {
        // Skipping the escaped byte keeps \" from ending the string; a trailing backslash moves i
        // past the end, which the loop condition handles.
        i += c == '\\' ? 2 : 1;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      ++i;
    } else if (c == '-' || IsDigit(c)) {
      const size_t n = NumberLength(text, i);
      if (n == 0) {
        ++i;
        continue;
      }
      const std::string_view number = text.substr(i, n);
      if (MayOverflow(number)) {
        p.big_numbers.emplace(ordinal, std::string(number));
        // Same length as the original: 1e400 becomes 0.000. The shortest number to get here has
        // five bytes, as 1e100 does, so n - 2 can't wrap.
        rewrite(i, "0." + std::string(n - 2, '0'));
      }
      // Numbers that stay unchanged count too, since originals are looked up by position among all
      // numbers.
      ++ordinal;
      i += n;
    } else {
      ++i;
    }
  }
  return p;
}

std::string TypeError(std::string_view value, std::string_view path, std::string_view type) {
  std::string message = "json: cannot unmarshal " + std::string(value);
  message += path.empty() ? " into Go value of type " : " into Go struct field ";
  if (!path.empty()) message.append(path).append(" of type ");
  message += type;
  return message;
}

}  // namespace json
