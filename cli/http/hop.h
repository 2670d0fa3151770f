// One hop on the wire: a single request sent to one server (directly or
// through a proxy) and its answer, without redirects. The platform halves
// (hop_posix.cpp, hop_windows.cpp) implement it; everything above the wire
// (redirects, header checks, field order, proxy choice) lives in transport.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/core/result.h"
#include "cli/http/header.h"
#include "cli/http/response.h"
#include "cli/http/transport.h"
#include "cli/url/url.h"

namespace http {

struct Hop {
  const std::string& method;
  const url::URL& url;
  // The request target as written on the request line.
  std::string target;
  // Every field in the order it is sent, "Host" first.
  Header fields;
  const std::optional<std::string>& body;
  // The proxy URL, "" for a direct connection.
  std::string proxy;
  // Which answers' bodies are read, by status code; unset: every body.
  const std::function<bool(int)>& readsBody;
};

class HopSender {
 public:
  virtual ~HopSender() = default;
  // The answer once its header is in, its body read (gzip decoded, bounded)
  // only when readsBody says so, a body failure kept in Response::BodyError;
  // the transport's cause as a failure otherwise.
  virtual core::Result<Response> Send(const Hop& hop) = 0;
};

std::unique_ptr<HopSender> NewHopSender(const TransportOptions& options);

}  // namespace http
