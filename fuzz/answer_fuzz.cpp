// A server's answer as the transport reads it: status line, header fields,
// length-delimited, chunked or close-delimited bodies, gzip. The input's
// first byte picks how the bytes arrive (piece size), whether the body is
// read, whether the request was HEAD and whether the stream ends like a TLS
// peer that closes without close_notify; the rest is the answer.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "cli/http/answer_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// A stream that hands out a fixed text in pieces, then ends.
class MemoryStream {
 public:
  MemoryStream(std::string_view data, size_t piece, bool truncated)
      : data_(data), piece_(piece), truncated_(truncated) {}

  template <class Buffers>
  size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
    ec = {};
    if (data_.empty()) {
      ec = truncated_ ? boost::system::error_code(boost::asio::ssl::error::stream_truncated)
                      : boost::system::error_code(boost::asio::error::eof);
      return 0;
    }
    size_t n = boost::asio::buffer_copy(
        buffers, boost::asio::buffer(data_.data(), std::min(piece_, data_.size())));
    data_.remove_prefix(n);
    return n;
  }
  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    boost::system::error_code ec;
    size_t n = read_some(buffers, ec);
    Require(!ec || n == 0);
    return n;
  }

 private:
  std::string_view data_;
  size_t piece_;
  bool truncated_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
  static constexpr size_t kPieces[] = {1, 3, 17, 4096};
  MemoryStream stream(answer, kPieces[control & 3], (control & 4) != 0);
  const bool head = (control & 8) != 0;
  std::function<bool(int)> readsBody;
  if (control & 16) readsBody = [](int status) { return status == 200; };

  boost::beast::flat_buffer buffer(http::kAnswerBufferBytes);
  auto got = http::ReadAnswer(stream, buffer, head, readsBody, http::AnswerFailureText);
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
  // A body nobody reads stays empty, and so does a HEAD answer's.
  if ((readsBody && !readsBody(r.StatusCode)) || head) Require(r.Body.empty());
  return 0;
}
