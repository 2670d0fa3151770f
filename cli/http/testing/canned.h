// Test double for anything that sends one request and gets one answer
// (http::HTTPClient, kovo::Doer): it gives the same canned result every
// time and keeps the last request it was asked to send.
#pragma once

#include <optional>
#include <utility>

#include "cli/core/result.h"
#include "cli/http/request.h"
#include "cli/http/http_response.h"

namespace http {

template <class Sender>
class Canned : public Sender {
 public:
  explicit Canned(core::Result<Response> answer) : answer_(std::move(answer)) {}
  core::Result<Response> Do(const Request& request) override {
    sent = request;
    return answer_;
  }
  std::optional<Request> sent;

 private:
  core::Result<Response> answer_;
};

}  // namespace http
