// Judging a lifecycle API response: success exactly on status 200, when the
// body is decoded into the caller's record (if any); any other status fails
// with the body's "user_message" or, failing that, the status code.
#pragma once

#include <functional>
#include <string>

#include "cli/core/result.h"
#include "cli/http/http_response.h"
#include "cli/json/json.h"

namespace commands {

// The record a successful body is decoded into, as its Bind function; empty
// when the body does not matter.
using Target = std::function<void(json::Fields&)>;

class ResponseParser {
 public:
  virtual ~ResponseParser() = default;
  virtual core::Status Parse(const http::Response& resp, const Target& v) const = 0;
};

// The error body of the lifecycle API.
struct Message {
  std::string Msg;
  void Bind(json::Fields& f) { f.Text("user_message", Msg); }
};

class Response : public ResponseParser {
 public:
  core::Status Parse(const http::Response& resp, const Target& v) const override;
};

}  // namespace commands
