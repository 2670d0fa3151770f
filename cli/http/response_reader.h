// Reads one HTTP/1.1 response from a byte source: interim 1xx responses
// skipped, the head read by the one head reader (response_head.h), the body
// read only when the caller reads it, through a BodySink (gzip, the 256 MiB
// limit on the wire and after decoding). Every line kept while reading is
// bounded: the head within 1 MiB, each chunk-size line within 4 KiB, the
// trailer within what the head left of its 1 MiB; past a bound the read
// fails naming it, so memory stays flat. A body that ends early is kept with
// its cause in Response::BodyError; a peer that closes without a word is an
// error only while the body is incomplete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "cli/core/result.h"
#include "cli/http/body.h"
#include "cli/http/byte_source.h"
#include "cli/http/framing.h"
#include "cli/http/http_response.h"
#include "cli/http/response_head.h"

namespace http {

// The most bytes of a response's status line and header fields, and of the
// head and the trailer of a chunked body together.
inline constexpr std::uint32_t kMaxHeaderBytes = std::uint32_t{1} << 20;

// Which bodies are read, by status code; unset: every body.
using ReadsBody = std::function<bool(int status)>;

// The whole response: head, then body by its framing. interimsRead: interim
// answers read before the source's first byte (by WinHTTP), which count as
// those read here do.
core::Result<Response> ReadResponse(ByteSource& source, bool headRequest,
                                    const ReadsBody& readsBody, int interimsRead = 0);

// One head and nothing after it (the response to CONNECT, which has no body).
core::Result<ResponseHead> ReadResponseHead(ByteSource& source);

// A response from a head already read and its body, framed as `framing`
// says, from `source` (WinHTTP's body stream, chunks already undone).
Response ResponseWithBody(ResponseHead head, ByteSource& source, BodyFraming framing,
                          const ReadsBody& readsBody);

// The transfer codings this client reads: HTTP/1.1 responses may say
// "chunked" only (HTTP/1.0 responses have none to check).
core::Status CheckTransferCoding(const ResponseHead& head);

}  // namespace http
