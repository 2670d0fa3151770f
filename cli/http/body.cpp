#include "cli/http/body.h"

#include <zlib.h>

#include <algorithm>

#include "cli/core/ascii.h"

namespace http {

namespace {

std::string limitCause(size_t limit) {
  if (limit % (size_t{1} << 20) == 0) {
    return "response body larger than " + std::to_string(limit >> 20) + " MiB";
  }
  return "response body larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

struct BodySink::Inflater {
  z_stream stream{};
  bool ready = false;
  bool ended = false;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

bool IsGzipEncoding(std::string_view value) {
  value = core::ascii::Trim(value);
  return core::ascii::EqualFold(value, "gzip") || core::ascii::EqualFold(value, "x-gzip");
}

BodySink::BodySink(bool gzip, size_t limit) : limit_(limit) {
  if (gzip) {
    inflater_ = std::make_unique<Inflater>();
    // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
    inflater_->ready = inflateInit2(&inflater_->stream, 16 + MAX_WBITS) == Z_OK;
  }
}

BodySink::~BodySink() = default;

core::Status BodySink::fail(std::string cause) {
  failure_ = core::Fail(std::move(cause));
  return *failure_;
}

void BodySink::keep(const char* data, size_t size) {
  // Capacity in powers of two up to the limit: growing by the string's own
  // rule overshoots the limit by up to half again, and the copy at each
  // growth is what sets the peak memory.
  const size_t need = body_.size() + size;
  if (need > body_.capacity()) {
    size_t capacity = std::max<size_t>(size_t{64} << 10, body_.capacity());
    while (capacity < need) capacity *= 2;
    body_.reserve(std::max(need, std::min(capacity, limit_)));
  }
  body_.append(data, size);
}

void BodySink::Expect(std::uint64_t bytes) {
  if (!inflater_) body_.reserve(static_cast<size_t>(std::min<std::uint64_t>(bytes, limit_)));
}

core::Status BodySink::Append(std::string_view raw) {
  if (failure_) return *failure_;
  const bool past = raw.size() > limit_ - wire_;
  if (past) raw = raw.substr(0, limit_ - wire_);
  wire_ += raw.size();
  if (inflater_) {
    if (auto inflated = inflate(raw); !inflated.ok()) return inflated;
  } else {
    // Undecoded, the body is never longer than what came off the wire.
    keep(raw.data(), raw.size());
  }
  if (past) return fail(limitCause(limit_));
  return {};
}

core::Status BodySink::Framing(size_t bytes) {
  if (failure_) return *failure_;
  if (bytes > limit_ - wire_) {
    wire_ = limit_;
    return fail(limitCause(limit_));
  }
  wire_ += bytes;
  return {};
}

core::Status BodySink::inflate(std::string_view raw) {
  Inflater& in = *inflater_;
  if (!in.ready) return fail("gzip: cannot start the decoder");
  in.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  in.stream.avail_in = static_cast<uInt>(raw.size());
  unsigned char chunk[64 * 1024];
  // Output may still be held inside zlib after the input is used up: go on
  // while the last call filled the whole chunk.
  bool full = false;
  while (in.stream.avail_in > 0 || full) {
    if (in.ended) {
      if (in.stream.avail_in == 0) break;
      // Another gzip member follows the one that ended.
      if (inflateReset(&in.stream) != Z_OK) return fail("gzip: cannot restart the decoder");
      in.ended = false;
    }
    const uInt before = in.stream.avail_in;
    in.stream.next_out = chunk;
    in.stream.avail_out = sizeof chunk;
    int rc = ::inflate(&in.stream, Z_NO_FLUSH);
    size_t produced = sizeof chunk - in.stream.avail_out;
    full = in.stream.avail_out == 0;
    if (produced > limit_ - body_.size()) {
      keep(reinterpret_cast<char*>(chunk), limit_ - body_.size());
      return fail(limitCause(limit_));
    }
    keep(reinterpret_cast<char*>(chunk), produced);
    if (rc == Z_STREAM_END) {
      in.ended = true;
    } else if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0 && before == in.stream.avail_in)) {
      break;  // nothing more can be made of the input so far
    } else if (rc != Z_OK) {
      return fail(std::string("gzip: invalid data") +
                  (in.stream.msg != nullptr ? std::string(" (") + in.stream.msg + ")" : ""));
    }
  }
  return {};
}

core::Status BodySink::Finish() {
  if (failure_) return *failure_;
  if (inflater_ && inflater_->ready && !inflater_->ended) {
    // An empty body of a gzip response is an empty body, as HEAD-like responses show.
    if (inflater_->stream.total_in == 0) return {};
    return fail("unexpected EOF");
  }
  return {};
}

}  // namespace http
