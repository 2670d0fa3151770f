// The lines that frame an answer, read as Go's HTTP client reads them: where
// the header ends (CRLF or bare LF line ends), the header rewritten for the
// parser (CRLF, a status line without a reason phrase completed, control
// bytes of the reason masked), chunk-size lines and the transfer coding.
// Plain functions over bytes, so that the leniencies and bounds are checked
// without a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/header.h"

namespace http {

// The longest chunk-size line, its extensions and line end included (as Go's).
inline constexpr size_t kMaxChunkLineBytes = 4096;

// The offset just past the blank line that ends a header in `bytes`, or
// npos while it has not arrived. The search starts at `from`: a caller that
// rescans a growing buffer passes where the previous search stopped.
size_t HeaderEnd(std::string_view bytes, size_t from = 0);

// A header block as the parser takes it.
struct ParserHeader {
  std::string text;
  // The reason phrase as sent, when control bytes in it were masked in `text`.
  std::optional<std::string> reason;
};

// Rewrites a header block (status line to blank line, as HeaderEnd found
// it): every line ends in CRLF, "HTTP/1.1 200" gets the space before its
// empty reason, and control bytes of the reason phrase become '?'.
ParserHeader ForParser(std::string_view block);

// The size of a chunk from its line (without the LF): trailing white space
// and extensions (from the first ';') are ignored; at most 16 hex digits.
core::Result<std::uint64_t> ChunkSize(std::string_view line);

// Fails unless the answer's Transfer-Encoding is absent or exactly one
// "chunked": no other transfer coding is read.
core::Status CheckTransferEncoding(const Header& header);

}  // namespace http
