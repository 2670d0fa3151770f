// Percent-encoding of URL parts. Each part has its own set of bytes left
// as they are; encoding uses upper-case hex digits.
#pragma once

#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace url::detail {

// Unreserved: every byte but letters, digits and "-._~" escaped.
enum class Mode {
  Path,
  PathSegment,
  Host,
  Zone,
  UserPassword,
  QueryComponent,
  Fragment,
  Unreserved
};

// The sub-delimiters of a URL: "!$&'()*+,;=".
bool IsSubDelim(char c);

bool ShouldEscape(unsigned char c, Mode mode);

// Percent-encodes every byte the mode escapes; in query components a space
// becomes "+".
std::string Escape(std::string_view text, Mode mode);

// Resolves percent escapes; in query components "+" becomes a space. Fails
// with "invalid URL escape ..." (of the kind kBadEscape) for a "%" without
// two hex digits (and for escapes a host cannot hold), and with "invalid character ... in host name"
// for a byte that a host name cannot hold.
core::Result<std::string> Unescape(std::string_view text, Mode mode);

// Whether a text is already a valid encoding for the mode.
bool ValidEncoded(std::string_view text, Mode mode);

}  // namespace url::detail
