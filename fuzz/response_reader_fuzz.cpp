// A server's response as the transport reads it: status line, header
// fields, length-delimited, chunked or close-delimited bodies, gzip. The
// input's first byte picks how the bytes arrive (piece size), whether the
// body is read, whether the request was HEAD and whether the stream ends in
// a failure rather than a close; the rest is the response.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/http/response_reader.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

// A source that hands out a fixed text in pieces, then ends.
class MemorySource : public http::ByteSource {
 public:
  MemorySource(std::string_view data, size_t piece, bool fails)
      : data_(data), piece_(piece), fails_(fails) {}

  core::Result<size_t> ReadSome(char* into, size_t room) override {
    if (data_.empty()) {
      if (fails_) return core::Fail("connection reset by peer");
      return size_t{0};
    }
    const size_t n = std::min({piece_, data_.size(), room});
    std::memcpy(into, data_.data(), n);
    data_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view data_;
  size_t piece_;
  bool fails_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);
  static constexpr size_t kPieces[] = {1, 3, 17, 4096};
  MemorySource source(response, kPieces[control & 3], (control & 4) != 0);
  const bool head = (control & 8) != 0;
  http::ReadsBody readsBody;
  if (control & 16) readsBody = [](int status) { return status == 200; };

  auto got = http::ReadResponse(source, head, readsBody);
  if (!got.ok()) {
    Require(!got.error().message.empty());
    return 0;
  }
  const http::Response& r = *got;
  Require(r.StatusCode >= 0 && r.StatusCode <= 999);
  Require(r.Status.rfind(std::to_string(r.StatusCode), 0) == 0);
  Require(r.Body.size() <= http::kMaxBodyBytes);
  // Interim answers never come out.
  Require(r.StatusCode >= 200 || r.StatusCode == 101 || r.StatusCode < 100);
  // A body nobody reads stays empty, and so does a HEAD response's.
  if ((readsBody && !readsBody(r.StatusCode)) || head) Require(r.Body.empty());
  return 0;
}
