// A response head (status line and header fields) as both platforms read
// it: from the wire's bytes on POSIX, from WinHTTP's header block on
// Windows. Checks what a caller relies on: a status that starts with its
// code, a known version, framing values taken only from fields
// that were read, and the same result for the same bytes with CRLF line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/http/framing.h"
#include "cli/http/response_head.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

std::string withCRLF(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Where the transport would cut the head off: at its blank line, or all of it.
  const size_t end = http::HeaderEnd(bytes);
  const std::string_view block = end == std::string_view::npos ? bytes : bytes.substr(0, end);
  auto head = http::ParseResponseHead(block);
  if (!head.ok()) {
    Require(!head.error().message.empty());
    return 0;
  }
  Require(head->Version == 10 || head->Version == 11);
  Require(head->StatusCode >= 0 && head->StatusCode <= 999);
  const std::string code = std::to_string(head->StatusCode);
  Require(head->Status.rfind(code, 0) == 0);
  Require(head->Status.size() == code.size() || head->Status[code.size()] == ' ');
  Require(!(head->Chunked && head->ContentLength));
  if (head->ContentLength) Require(head->Fields.Get("Content-Length").has_value());
  if (head->Chunked) Require(head->Fields.Get("Transfer-Encoding").has_value());
  http::FramingOf(*head, false);
  // Bare LF line ends read as CRLF ones.
  auto again = http::ParseResponseHead(withCRLF(block));
  Require(again.ok());
  Require(again->Status == head->Status);
  Require(again->Fields.Fields() == head->Fields.Fields());
  return 0;
}
