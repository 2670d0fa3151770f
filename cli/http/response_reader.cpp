#include "cli/http/response_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace http {
namespace {

// One read takes at most this much.
constexpr size_t kReadBytes = 64 * 1024;

// The bytes read from a source and not yet used.
class Input {
 public:
  explicit Input(ByteSource& source) : source_(source) {}

  std::string_view Data() const { return std::string_view(bytes_).substr(start_, end_ - start_); }
  size_t Size() const { return end_ - start_; }
  void Consume(size_t n) { start_ += n; }

  // One read more: how many came (0: the stream ended). The buffer only
  // grows, so that the room of each read is not cleared again.
  core::Result<size_t> More() {
    if (start_ > 0 && start_ >= end_ / 2) {
      std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(start_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(end_), bytes_.begin());
      end_ -= start_;
      start_ = 0;
    }
    if (bytes_.size() < end_ + kReadBytes) bytes_.resize(end_ + kReadBytes);
    auto got = source_.ReadSome(bytes_.data() + end_, kReadBytes);
    if (got.ok()) end_ += *got;
    return got;
  }

 private:
  ByteSource& source_;
  std::string bytes_;  // bytes read are [start_, end_)
  size_t start_ = 0;
  size_t end_ = 0;
};

// A body's bytes by its framing, bounded, into the sink.
class BodyReader {
 public:
  BodyReader(Input& input, BodySink& sink) : input_(input), sink_(sink) {}

  // A body of a known length.
  core::Status Length(std::uint64_t left) {
    while (left > 0) {
      if (input_.Size() == 0) {
        if (auto more = read(); !more.ok()) return more;
      }
      const size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, input_.Size()));
      if (auto taken = data(n); !taken.ok()) return taken;
      left -= n;
    }
    return {};
  }

  // A body that ends when the connection closes: a close without
  // close_notify is no failure, since nothing says the body was longer.
  core::Status ToClose() {
    for (;;) {
      if (input_.Size() > 0) {
        if (auto taken = data(input_.Size()); !taken.ok()) return taken;
      }
      auto got = input_.More();
      if (!got.ok()) return got.error();
      if (*got == 0) return {};
    }
  }

  // A chunked body, then its trailer within `trailerRoom` bytes.
  core::Status Chunked(size_t trailerRoom) {
    for (;;) {
      auto eol = line(kMaxChunkLineBytes, "chunk line longer than 4 KiB");
      if (!eol.ok()) return eol.error();
      auto size = ChunkSize(input_.Data().substr(0, *eol));
      if (!size.ok()) return size.error();
      if (auto counted = framing(*eol + 1); !counted.ok()) return counted;
      if (*size == 0) break;
      if (auto body = Length(*size); !body.ok()) return body;
      while (input_.Size() < 2) {
        if (auto more = read(); !more.ok()) return more;
      }
      if (input_.Data().substr(0, 2) != "\r\n") {
        return core::Fail("malformed chunked encoding (no line end after a chunk)");
      }
      if (auto counted = framing(2); !counted.ok()) return counted;
    }
    // Trailer fields are not used: each is counted and dropped, up to the blank line.
    for (;;) {
      auto eol = line(trailerRoom, "response header and trailer larger than 1 MiB");
      if (!eol.ok()) return eol.error();
      const bool blank = *eol == 0 || (*eol == 1 && input_.Data()[0] == '\r');
      trailerRoom -= *eol + 1;
      if (auto counted = framing(*eol + 1); !counted.ok()) return counted;
      if (blank) return {};
    }
  }

 private:
  core::Status read() {
    auto got = input_.More();
    if (!got.ok()) return got.error();
    if (*got == 0) {
      return core::Fail("response body cut short: the connection closed before its end");
    }
    return {};
  }

  // The offset of the LF ending the line at the front of the input, the
  // line with its LF at most `most` bytes long.
  core::Result<size_t> line(size_t most, const char* tooLong) {
    size_t from = 0;
    for (;;) {
      std::string_view text = input_.Data();
      size_t eol = text.find('\n', from);
      if (eol != std::string_view::npos) {
        if (eol >= most) return core::Fail(tooLong);
        return eol;
      }
      if (text.size() >= most) return core::Fail(tooLong);
      from = text.size();
      if (auto more = read(); !more.ok()) return more.error();
    }
  }

  core::Status data(size_t n) {
    auto taken = sink_.Append(input_.Data().substr(0, n));
    input_.Consume(n);
    return taken;
  }

  core::Status framing(size_t n) {
    input_.Consume(n);
    return sink_.Framing(n);
  }

  Input& input_;
  BodySink& sink_;
};

// Reads one head (status line to blank line, at most 1 MiB) and parses it;
// the input keeps what follows. `started`: whether an earlier head came.
core::Result<ResponseHead> readHead(Input& input, bool started, size_t& size) {
  size_t from = 0;
  for (;;) {
    std::string_view text = input.Data();
    size = HeaderEnd(text, from);
    if (size != std::string_view::npos) break;
    if (text.size() >= kMaxHeaderBytes) break;
    // The blank line may start in the last two bytes seen.
    from = text.size() > 2 ? text.size() - 2 : 0;
    auto got = input.More();
    if (!got.ok()) return got.error();
    if (*got == 0) {
      return core::Fail(started || input.Size() > 0
                            ? "connection closed in the middle of the response header"
                            : "connection closed by the server before any answer");
    }
  }
  if (size == std::string_view::npos || size > kMaxHeaderBytes) {
    return core::Fail("response header larger than 1 MiB");
  }
  auto head = ParseResponseHead(input.Data().substr(0, size));
  input.Consume(size);
  return head;
}

// The body into the response, its failure kept beside it.
void readBody(Response& response, Input& input, BodyFraming framing, const ResponseHead& head,
              size_t trailerRoom) {
  auto encoding = response.Header.Get("Content-Encoding");
  BodySink sink(encoding && IsGzipEncoding(*encoding));
  BodyReader body(input, sink);
  core::Status read;
  switch (framing) {
    case BodyFraming::kNone:
      break;
    case BodyFraming::kLength:
      sink.Expect(*head.ContentLength);
      read = body.Length(*head.ContentLength);
      break;
    case BodyFraming::kChunked:
      read = body.Chunked(trailerRoom);
      break;
    case BodyFraming::kToClose:
      read = body.ToClose();
      break;
  }
  if (!read.ok()) {
    response.BodyError = read.error();
  } else if (auto finished = sink.Finish(); !finished.ok()) {
    response.BodyError = finished.error();
  }
  response.Body = std::move(sink.Body());
}

Response responseOf(ResponseHead& head) {
  Response response;
  response.StatusCode = head.StatusCode;
  response.Status = std::move(head.Status);
  response.Header = std::move(head.Fields);
  return response;
}

}  // namespace

core::Status CheckTransferCoding(const ResponseHead& head) {
  if (head.Version < 11) return {};
  return CheckTransferEncoding(head.Fields);
}

core::Result<Response> ReadResponse(ByteSource& source, bool headRequest,
                                    const ReadsBody& readsBody, int interimsRead) {
  Input input(source);
  std::optional<ResponseHead> head;
  size_t headSize = 0;
  // Interim responses (100 Continue, 103 Early Hints) are followed by the real one.
  for (int interim = interimsRead;; ++interim) {
    auto read = readHead(input, interim > 0, headSize);
    if (!read.ok()) return read.error();
    head = std::move(read).value();
    const int code = head->StatusCode;
    if (code < 100 || code >= 200 || code == 101) break;
    if (interim >= 5) return core::Fail("too many interim (1xx) answers");
  }
  if (auto coding = CheckTransferCoding(*head); !coding.ok()) return coding.error();
  const BodyFraming framing = FramingOf(*head, headRequest);
  Response response = responseOf(*head);
  // Nobody reads it: the response is handed on as soon as its head is in.
  if (readsBody && !readsBody(response.StatusCode)) return response;
  readBody(response, input, framing, *head, kMaxHeaderBytes - headSize);
  return response;
}

core::Result<ResponseHead> ReadResponseHead(ByteSource& source) {
  Input input(source);
  size_t size = 0;
  return readHead(input, false, size);
}

Response ResponseWithBody(ResponseHead head, ByteSource& source, BodyFraming framing,
                          const ReadsBody& readsBody) {
  Response response = responseOf(head);
  if (readsBody && !readsBody(response.StatusCode)) return response;
  Input input(source);
  readBody(response, input, framing, head, kMaxHeaderBytes);
  return response;
}

}  // namespace http
