// Where a response's bytes come from: a connection (POSIX), WinHTTP's body
// stream (Windows) or a test's text. The response reader sees nothing else.
#pragma once

#include <cstddef>

#include "cli/core/result.h"

namespace http {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `room` bytes into `into`: how many came, 0 once the peer has
  // closed the stream (a TLS peer with or without close_notify), or the
  // failure in words.
  virtual core::Result<size_t> ReadSome(char* into, size_t room) = 0;
};

}  // namespace http
