/*
 * Decides from bytes and header fields where a response's header stops, how its body is delimited
 * and how long a chunk is. The functions keep no state between calls, so a caller with a growing
 * buffer rescans it by passing its own offset.
 */
#include "cli/http/framing.h"

#include <string>
#include <vector>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"

namespace http {

namespace {

// A value quoted for a message, cut when a peer sent something long.
std::string quoteCut(std::string_view value) {
  // The cut comes before quoting, so escapes can make the shown text longer than 64.
  constexpr size_t kShown = 64;
  if (value.size() <= kShown) return core::Quote(value);
  return core::Quote(value.substr(0, kShown)) + "…";
}

}  // namespace

// An LF must come before the blank line. In "a: b\r\n\r\n" the LF at 5 is followed by CR LF,
// giving 5 + 3 = 8. A resumed search must start no later than that LF.
size_t HeaderEnd(std::string_view bytes, size_t from) {
  for (size_t at = bytes.find('\n', from); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    if (at + 1 < bytes.size() && bytes[at + 1] == '\n') return at + 2;
    if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n') return at + 3;
  }
  return std::string_view::npos;
}

BodyFraming FramingOf(const ResponseHead& head, bool headRequest) {
  const int code = head.StatusCode;
  // A Content-Length on these is not a body's length.
  if (headRequest || code / 100 == 1 || code == 204 || code == 304) return BodyFraming::kNone;
  if (head.ContentLength)
    return *head.ContentLength > 0 ? BodyFraming::kLength : BodyFraming::kNone;
  if (head.Chunked) return BodyFraming::kChunked;
  return BodyFraming::kToClose;
}

core::Result<std::uint64_t> ChunkSize(std::string_view line) {
  line = core::ascii::TrimRight(line, " \t\r\n");
  // White space was trimmed from the end of the whole line only, so "5 ;ext" keeps its space and
  // is refused below.
  line = line.substr(0, line.find(';'));
  if (line.empty()) return core::Fail("malformed chunked encoding (empty chunk size)");
  // Sixteen hex digits fill 64 bits, so the shift below cannot overflow; leading zeros count too.
  if (line.size() > 16) return core::Fail("malformed chunked encoding (chunk size too large)");
  std::uint64_t size = 0;
  for (char c : line) {
    const int digit = core::ascii::HexValue(c);
    if (digit < 0) return core::Fail("malformed chunked encoding (invalid byte in chunk size)");
    size = size << 4 | static_cast<unsigned>(digit);
  }
  return size;
}

core::Status CheckTransferEncoding(const Header& header) {
  std::vector<std::string_view> values;
  for (const auto& [name, value] : header.Fields()) {
    if (name == "Transfer-Encoding") values.push_back(value);
  }
  if (values.empty()) return {};
  if (values.size() > 1) {
    return core::Fail("too many transfer encodings: " + std::to_string(values.size()) +
                      " Transfer-Encoding fields");
  }
  if (!core::ascii::EqualFold(core::ascii::Trim(values[0]), "chunked")) {
    return core::Fail("unsupported transfer encoding: " + quoteCut(values[0]));
  }
  return {};
}

}  // namespace http
