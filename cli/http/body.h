// The sink of an answer's body: collects the bytes as they arrive, inflates
// them when the answer is gzip-encoded, and stops past the body limit
// (counted after decoding, so a small gzip bomb is caught as well).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace http {

// The most bytes of a decoded answer body that are kept.
inline constexpr size_t kMaxBodyBytes = size_t{256} << 20;

class BodySink {
 public:
  // gzip: whether the answer's Content-Encoding is gzip.
  explicit BodySink(bool gzip, size_t limit = kMaxBodyBytes);
  ~BodySink();
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;

  // Appends raw bytes as they came off the wire. After a failure nothing
  // more is taken and the same failure is returned again.
  core::Status Append(std::string_view raw);
  // The wire's body ended: a gzip stream must be complete by then.
  core::Status Finish();

  // The decoded body so far.
  std::string& Body() { return body_; }

 private:
  core::Status inflate(std::string_view raw);
  void keep(const char* data, size_t size);
  core::Status fail(std::string cause);

  size_t limit_;
  std::string body_;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  std::optional<core::Error> failure_;
};

// The content coding named by a Content-Encoding value, for gzip: "gzip" or "x-gzip".
bool IsGzipEncoding(std::string_view contentEncoding);

}  // namespace http
