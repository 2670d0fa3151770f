// An HTTP response as the lifecycle client hands it on: status, header
// fields and the whole body, already decompressed. A body that could not be
// read to its end (cut connection, corrupt gzip) is kept as far as it came,
// with the read failure, so that only a reader of the body sees the failure.
#pragma once

#include <optional>
#include <string>

#include "cli/core/result.h"
#include "cli/http/header.h"

namespace http {

struct Response {
  int StatusCode = 0;
  // The code, a space and the reason phrase as the server sent it ("503 Service Unavailable").
  std::string Status;
  http::Header Header;
  // False only for a response without any body stream (fakes in tests).
  bool HasBody = true;
  std::string Body;
  std::optional<core::Error> BodyError;
};

}  // namespace http
