// An HTTP request as the lifecycle client sends it: method, parsed URL,
// header fields and an optional body (absent for GET).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/header.h"
#include "cli/url/url.h"

namespace http {

struct Request {
  std::string Method;
  url::URL URL;
  http::Header Header;
  std::optional<std::string> Body;
  // Which responses' bodies the caller reads, by status code; the transfer of
  // any other response ends once its header is in, so a body nobody reads
  // (slow, endless or huge) cannot hold the request up. Unset: every body
  // is read.
  std::function<bool(int status)> ReadsBody;
};

// Parses the URL text into a new request. A parse failure is returned
// unchanged; an empty method means "GET".
core::Result<Request> NewRequest(std::string_view method, std::string_view urlText,
                                 std::optional<std::string> body = std::nullopt);

}  // namespace http
