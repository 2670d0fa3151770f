// What the WinHTTP hop (hop_windows.cpp) turns into text and back, kept free
// of Windows headers so that it is tested on every platform: the answer's
// header block as WinHTTP gives it, and a WinHTTP failure as a cause a user
// understands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/header.h"

namespace http {

// The status line and fields of an answer.
struct AnswerHead {
  int StatusCode = 0;
  // "200 OK": what follows the protocol on the status line.
  std::string Status;
  Header Fields;
};

// Reads a raw header block ("HTTP/1.1 200 OK\r\nName: value\r\n...\r\n\r\n"):
// fails with "malformed HTTP status code" when the code is not three digits,
// "malformed HTTP response" when there is no status line.
core::Result<AnswerHead> ReadAnswerHead(std::string_view block);

// The cause for a WinHTTP error code. secureFlags are the flags that the
// secure-failure notice carried (0 when none came); host is "name:port".
std::string WinHttpCause(uint32_t error, uint32_t secureFlags, std::string_view host);

}  // namespace http
