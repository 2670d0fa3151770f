// What frames a response, read as Go's HTTP client reads it: where the head
// ends (CRLF or bare LF line ends), how the body ends (no body, a length,
// chunks, the connection's close), chunk-size lines and the transfer
// coding. Plain functions over bytes and heads, so that the leniencies and
// bounds are checked without a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/header.h"
#include "cli/http/response_head.h"

namespace http {

// The longest chunk-size line, its extensions and line end included (as Go's).
inline constexpr size_t kMaxChunkLineBytes = 4096;

// The offset just past the blank line that ends a header in `bytes`, or
// npos while it has not arrived. The search starts at `from`: a caller that
// rescans a growing buffer passes where the previous search stopped.
size_t HeaderEnd(std::string_view bytes, size_t from = 0);

// How a response's body ends.
enum class BodyFraming {
  kNone,     // HEAD, 1xx, 204, 304, a zero length: no body at all
  kLength,   // after ResponseHead::ContentLength bytes
  kChunked,  // at the last chunk and its trailer
  kToClose,  // when the connection closes
};
BodyFraming FramingOf(const ResponseHead& head, bool headRequest);

// The size of a chunk from its line (without the LF): trailing white space
// and extensions (from the first ';') are ignored; at most 16 hex digits.
core::Result<std::uint64_t> ChunkSize(std::string_view line);

// Fails unless the response's Transfer-Encoding is absent or exactly one
// "chunked": no other transfer coding is read.
core::Status CheckTransferEncoding(const Header& header);

}  // namespace http
