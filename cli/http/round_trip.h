// One round trip: a single request sent to one server (directly or through
// a proxy) and its response, without redirects. The platform halves
// (round_trip_posix.cpp, round_trip_windows.cpp) implement it; everything
// above the wire (redirects, header checks, field order, proxy choice)
// lives in transport.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/core/result.h"
#include "cli/http/header.h"
#include "cli/http/http_response.h"
#include "cli/http/response_reader.h"
#include "cli/url/url.h"

namespace http {

struct RoundTrip {
  const std::string& method;
  const url::URL& url;
  // Every field in the order it is sent, "Host" first (RequestFields).
  Header fields;
  const std::optional<std::string>& body;
  // The proxy URL, "" for a direct connection.
  std::string proxy;
  const ReadsBody& readsBody;
};

// How connections are made: the certificate checks and the roots.
struct ConnectionSettings {
  bool skipTLSValidation = false;
  // Certificate file and directories replacing the system's roots ("" keeps them).
  std::string caFile;
  std::string caPath;
};

class RoundTripper {
 public:
  virtual ~RoundTripper() = default;
  // The response once its head is in, its body read (gzip decoded, bounded)
  // only when readsBody says so, a body failure kept in Response::BodyError;
  // the transport's cause as a failure otherwise.
  virtual core::Result<Response> Send(const RoundTrip& trip) = 0;
};

std::unique_ptr<RoundTripper> NewRoundTripper(const ConnectionSettings& settings);

}  // namespace http
