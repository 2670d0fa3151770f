// The sink of a response's body: collects the bytes as they arrive, inflates
// them when the response is gzip-encoded, and stops past the body limit. The
// limit holds twice: for the decoded bytes (a small gzip bomb) and for the
// bytes read off the wire, framing included (gzip that decodes to nothing,
// chunks that are mostly extension), so no body is read forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace http {

// The most bytes of a response body: decoded, and as read off the wire.
inline constexpr size_t kMaxBodyBytes = size_t{256} << 20;

class BodySink {
 public:
  // gzip: whether the response's Content-Encoding is gzip.
  explicit BodySink(bool gzip, size_t limit = kMaxBodyBytes);
  ~BodySink();
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;

  // Makes room at once for an undecoded body of the length the head gives,
  // within the limit, so that a long body is never copied as it grows.
  void Expect(std::uint64_t bytes);
  // Appends raw bytes as they came off the wire. After a failure nothing
  // more is taken and the same failure is returned again.
  core::Status Append(std::string_view raw);
  // Counts bytes of the body's framing read off the wire (chunk lines,
  // line ends, trailer fields), which carry no data.
  core::Status Framing(size_t bytes);
  // The wire's body ended: a gzip stream must be complete by then.
  core::Status Finish();

  // The decoded body so far.
  std::string& Body() { return body_; }

 private:
  core::Status inflate(std::string_view raw);
  void keep(const char* data, size_t size);
  core::Status fail(std::string cause);

  size_t limit_;
  // Bytes read off the wire so far, data and framing.
  size_t wire_ = 0;
  std::string body_;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  std::optional<core::Error> failure_;
};

// The content coding named by a Content-Encoding value, for gzip: "gzip" or "x-gzip".
bool IsGzipEncoding(std::string_view contentEncoding);

}  // namespace http
