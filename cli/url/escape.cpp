/*
 * Encodes and decodes percent escapes, with ShouldEscape as the one place that decides which bytes
 * a URL part may hold as they are. Escape applies that decision directly, ValidEncoded relaxes it
 * for delimiters, and Unescape uses it to refuse bytes in hosts and zones. Decoding takes two
 * passes, so a faulty text yields an error and no partial result.
 */
#include "cli/url/escape.h"

#include "cli/core/ascii.h"
#include "cli/core/quote.h"

namespace url::detail {
namespace {

using core::ascii::IsHexDigit;

// The value of a hex digit already checked.
unsigned char Unhex(char c) { return static_cast<unsigned char>(core::ascii::HexValue(c)); }

core::Error EscapeError(std::string_view escape) {
  return core::Fail(core::ErrorKind::kBadEscape, "invalid URL escape " + core::Quote(escape));
}

}  // namespace

bool IsSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// Exceptions come first and the default is to escape, so controls, spaces and the bytes of
// non-ASCII characters reach the final return.
bool ShouldEscape(unsigned char c, Mode mode) {
  if (core::ascii::IsLetter(static_cast<char>(c)) || core::ascii::IsDigit(static_cast<char>(c))) {
    return false;
  }
  if (mode == Mode::Host || mode == Mode::Zone) {
    if (IsSubDelim(static_cast<char>(c))) return false;
    switch (c) {
      case ':':
      case '[':
      case ']':
      case '<':
      case '>':
      case '"':
        return false;
    }
  }
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':  // unreserved
      return false;
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':  // reserved: escaped or not depending on the part
      switch (mode) {
        case Mode::Path:
          return c == '?';
        case Mode::PathSegment:
          return c == '/' || c == ';' || c == ',' || c == '?';
        case Mode::UserPassword:
          return c == '@' || c == '/' || c == '?' || c == ':';
        case Mode::QueryComponent:
        case Mode::Unreserved:
          return true;
        case Mode::Fragment:
          return false;
        // Only "/", "?" and "@" get this far for a host or zone, the others having returned above.
        // They go on to the final return and are escaped.
        case Mode::Host:
        case Mode::Zone:
          break;
      }
  }
  // The apostrophe is not in this list, so Escape writes it as "%27" in fragments, although
  // ValidEncoded accepts it unescaped.
  if (mode == Mode::Fragment) {
    switch (c) {
      case '!':
      case '(':
      case ')':
      case '*':
        return false;
    }
  }
  return true;
}

std::string Escape(std::string_view text, Mode mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Without the unsigned type, a byte above 0x7F could be negative and the shift would give a
    // bad index. Byte 0xC3 gives the digits 12 and 3, hence "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ' && mode == Mode::QueryComponent) {
      out.push_back('+');
    } else if (ShouldEscape(c, mode)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

core::Result<std::string> Unescape(std::string_view s, Mode mode) {
  // Checked in full before anything is decoded, so the first fault is reported.
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size() || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2])) {
        return EscapeError(s.substr(i, 3));
      }
      // A first digit below 8 means an ASCII byte, which a host may not hide in an escape: "%41"
      // is refused while "%C3" passes. "%25" is let through.
      if (mode == Mode::Host && Unhex(s[i + 1]) < 8 && s.substr(i, 3) != "%25") {
        return EscapeError(s.substr(i, 3));
      }
      // A zone may also escape a space and any byte a host could hold plainly: "%20" and "%41"
      // pass, "%2F" does not.
      if (mode == Mode::Zone) {
        const unsigned char v = Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]);
        if (s.substr(i, 3) != "%25" && v != ' ' && ShouldEscape(v, Mode::Host)) {
          return EscapeError(s.substr(i, 3));
        }
      }
      i += 3;
      continue;
    }
    if ((mode == Mode::Host || mode == Mode::Zone) && c < 0x80 && c != '+' &&
        ShouldEscape(c, mode)) {
      return core::Fail("invalid character " + core::Quote(s.substr(i, 1)) + " in host name");
    }
    ++i;
  }
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // The first pass has proved that two hex digits follow. For "%2F" this is 2 * 16 + 15 = 47,
      // the slash.
      out.push_back(static_cast<char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2])));
      i += 2;
    } else if (s[i] == '+' && mode == Mode::QueryComponent) {
      out.push_back(' ');
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A "%" passes without a look at its digits, so a true result does not mean that Unescape
// succeeds; the callers that render a URL run both.
bool ValidEncoded(std::string_view text, Mode mode) {
  for (const char ch : text) {
    if (IsSubDelim(ch)) continue;
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case ':':
      case '@':
      case '[':
      case ']':
      case '%':
        continue;
    }
    if (ShouldEscape(c, mode)) return false;
  }
  return true;
}

}  // namespace url::detail
