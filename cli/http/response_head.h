// The head of an HTTP/1.x response, status line and header fields, read
// from the bytes the server sent up to the blank line (framing.h's
// HeaderEnd finds it). The one reader of response heads on every platform:
// the POSIX round trip hands it the wire's bytes, the Windows one WinHTTP's
// raw header block. It reads as Go's client reads: bare LF line ends, a
// status line without a reason phrase, control bytes in the reason phrase
// kept as sent (the phrase is only ever shown, escaped); header fields and
// their framing values are checked strictly. Failures read
// "malformed HTTP response (WHAT)" or "malformed HTTP response header".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/header.h"

namespace http {

struct ResponseHead {
  // 10 for HTTP/1.0, 11 for HTTP/1.1.
  int Version = 0;
  int StatusCode = 0;
  // The code, then a space and the reason phrase unless it is empty ("503 Service Unavailable").
  std::string Status;
  Header Fields;
  // The body's framing as the fields declare it.
  std::optional<std::uint64_t> ContentLength;
  bool Chunked = false;
};

// Reads a head block: the status line, the fields and the blank line.
core::Result<ResponseHead> ParseResponseHead(std::string_view block);

}  // namespace http
