// Reads one HTTP/1.1 answer from a stream: interim 1xx answers skipped, the
// header read as Go's client reads it (bare LF line ends, a status line
// without a reason phrase) and parsed by Boost.Beast, the body read only
// when the caller reads it, through a BodySink (gzip, the 256 MiB limit on
// the wire and after decoding). Every line kept while reading is bounded:
// the header within 1 MiB, each chunk-size line within 4 KiB, the trailer
// within what the header left of its 1 MiB; past a bound the read fails
// naming it, so memory stays flat. A body that ends early is kept with its
// cause in Response::BodyError; a peer that closes TLS without close_notify
// is an error only while the body is incomplete. Included by the POSIX hop
// and the fuzz target only: it keeps Beast out of every other translation
// unit.
#pragma once

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/body.h"
#include "cli/http/framing.h"
#include "cli/http/response.h"

namespace http {

// The most bytes of an answer's status line and header fields, and of the
// header and the trailer of a chunked body together.
inline constexpr std::uint32_t kMaxHeaderBytes = std::uint32_t{1} << 20;

// The most an answer's read buffer holds: a header at its limit and one
// read more. The reader never needs more (each line it waits for is
// bounded); callers give their buffer this maximum as a second guard.
inline constexpr size_t kAnswerBufferBytes = kMaxHeaderBytes + (size_t{64} << 10);

// Words for a failure while reading an answer: `started` tells whether any
// byte of the answer had arrived.
using ReadFailureText = std::function<std::string(const boost::system::error_code&, bool started)>;

// Whether a read error is the peer closing the stream.
inline bool ClosedByPeer(const boost::system::error_code& ec) {
  namespace bhttp = boost::beast::http;
  return ec == bhttp::error::end_of_stream || ec == boost::asio::error::eof ||
         ec == boost::asio::ssl::error::stream_truncated || ec == bhttp::error::partial_message;
}

// Texts that do not depend on the transport below the HTTP parser.
inline std::string AnswerFailureText(const boost::system::error_code& ec, bool started) {
  namespace bhttp = boost::beast::http;
  if (ec == bhttp::error::header_limit) return "response header larger than 1 MiB";
  if (ClosedByPeer(ec)) {
    return started ? "connection closed in the middle of the response header"
                   : "connection closed by the server before any answer";
  }
  if (ec.category() == bhttp::make_error_code(bhttp::error::bad_status).category()) {
    return "malformed HTTP response (" + ec.message() + ")";
  }
  return ec.message();
}

// The parser: fields go straight into a Header (Beast's own field store
// cannot hold a value over 64 KiB). It is handed whole headers only; the
// body is read by ReadAnswer itself.
class AnswerParser : public boost::beast::http::basic_parser<false> {
 public:
  Response response;
  int version = 0;

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb, string_view, string_view, int,
                       error_code&) override {}
  void on_response_impl(int code, string_view reason, int v, error_code&) override {
    version = v;
    response.StatusCode = code;
    response.Status = std::to_string(code);
    if (!reason.empty()) response.Status += " " + std::string(reason);
  }
  void on_field_impl(boost::beast::http::field, string_view name, string_view value,
                     error_code&) override {
    response.Header.Add(std::string_view(name.data(), name.size()),
                        std::string(value.data(), value.size()));
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  std::size_t on_body_impl(string_view body, error_code&) override { return body.size(); }
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override {
    return body.size();
  }
  void on_finish_impl(error_code&) override {}
};

namespace answer {

inline std::string_view Buffered(const boost::beast::flat_buffer& buffer) {
  auto data = buffer.data();
  return std::string_view(static_cast<const char*>(data.data()), data.size());
}

// One read of what the stream has, up to 64 KiB.
template <class Stream>
boost::system::error_code ReadMore(Stream& stream, boost::beast::flat_buffer& buffer) {
  boost::system::error_code ec;
  buffer.commit(stream.read_some(buffer.prepare(64 * 1024), ec));
  return ec;
}

// The body's reader: its framing, bounded, into the sink.
template <class Stream>
class BodyReader {
 public:
  BodyReader(Stream& stream, boost::beast::flat_buffer& buffer, BodySink& sink,
             const ReadFailureText& describe)
      : stream_(stream), buffer_(buffer), sink_(sink), describe_(describe) {}

  // A body of a known length.
  core::Status Length(std::uint64_t left) {
    while (left > 0) {
      if (buffer_.size() == 0) {
        if (auto more = read(); !more.ok()) return more;
      }
      const size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, buffer_.size()));
      if (auto taken = data(n); !taken.ok()) return taken;
      left -= n;
    }
    return {};
  }

  // A body that ends when the connection closes: no close_notify is no
  // failure, since nothing says the body was longer.
  core::Status ToEnd() {
    for (;;) {
      if (buffer_.size() > 0) {
        if (auto taken = data(buffer_.size()); !taken.ok()) return taken;
      }
      if (auto ec = ReadMore(stream_, buffer_); ec) {
        if (ClosedByPeer(ec)) return {};
        return core::Fail(describe_(ec, true));
      }
    }
  }

  // A chunked body, then its trailer within `trailerRoom` bytes.
  core::Status Chunked(size_t trailerRoom) {
    for (;;) {
      auto eol = line(kMaxChunkLineBytes, "chunk line longer than 4 KiB");
      if (!eol.ok()) return eol.error();
      auto size = ChunkSize(answer::Buffered(buffer_).substr(0, *eol));
      if (!size.ok()) return size.error();
      if (auto counted = framing(*eol + 1); !counted.ok()) return counted;
      if (*size == 0) break;
      if (auto body = Length(*size); !body.ok()) return body;
      while (buffer_.size() < 2) {
        if (auto more = read(); !more.ok()) return more;
      }
      if (answer::Buffered(buffer_).substr(0, 2) != "\r\n") {
        return core::Fail("malformed chunked encoding (no line end after a chunk)");
      }
      if (auto counted = framing(2); !counted.ok()) return counted;
    }
    // Trailer fields are not used: each is counted and dropped, up to the blank line.
    for (;;) {
      auto eol = line(trailerRoom, "response header and trailer larger than 1 MiB");
      if (!eol.ok()) return eol.error();
      const bool blank = *eol == 0 || (*eol == 1 && answer::Buffered(buffer_)[0] == '\r');
      trailerRoom -= *eol + 1;
      if (auto counted = framing(*eol + 1); !counted.ok()) return counted;
      if (blank) return {};
    }
  }

 private:
  core::Status read() {
    auto ec = ReadMore(stream_, buffer_);
    if (!ec) return {};
    if (ClosedByPeer(ec)) {
      return core::Fail("response body cut short: the connection closed before its end");
    }
    return core::Fail(describe_(ec, true));
  }

  // The offset of the LF ending the line at the front of the buffer, the
  // line with its LF at most `most` bytes long.
  core::Result<size_t> line(size_t most, const char* tooLong) {
    size_t from = 0;
    for (;;) {
      std::string_view text = answer::Buffered(buffer_);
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
    auto taken = sink_.Append(answer::Buffered(buffer_).substr(0, n));
    buffer_.consume(n);
    return taken;
  }

  core::Status framing(size_t n) {
    buffer_.consume(n);
    return sink_.Framing(n);
  }

  Stream& stream_;
  boost::beast::flat_buffer& buffer_;
  BodySink& sink_;
  const ReadFailureText& describe_;
};

// Reads one header (status line to blank line, at most 1 MiB) and parses
// it; the buffer keeps what follows.
template <class Stream>
core::Status ReadHeader(Stream& stream, boost::beast::flat_buffer& buffer, AnswerParser& parser,
                        bool started, const ReadFailureText& describe, size_t& size) {
  namespace bhttp = boost::beast::http;
  size_t from = 0;
  for (;;) {
    std::string_view text = Buffered(buffer);
    size = HeaderEnd(text, from);
    if (size != std::string_view::npos) break;
    if (text.size() >= kMaxHeaderBytes) break;
    // The blank line may start in the last two bytes seen.
    from = text.size() > 2 ? text.size() - 2 : 0;
    if (auto ec = ReadMore(stream, buffer); ec) {
      return core::Fail(describe(ec, started || buffer.size() > 0));
    }
  }
  if (size == std::string_view::npos || size > kMaxHeaderBytes) {
    return core::Fail(describe(bhttp::error::header_limit, true));
  }
  ParserHeader header = ForParser(Buffered(buffer).substr(0, size));
  buffer.consume(size);
  // The rewritten header may have grown by its added CRs; the bound was kept above.
  parser.header_limit(static_cast<std::uint32_t>(header.text.size()));
  boost::system::error_code ec;
  parser.put(boost::asio::buffer(header.text), ec);
  // The whole header is there: a parser that wants more found it malformed.
  if ((!ec && !parser.is_header_done()) || ec == bhttp::error::need_more) {
    return core::Fail("malformed HTTP response header");
  }
  if (ec) return core::Fail(describe(ec, true));
  if (header.reason) {
    parser.response.Status = std::to_string(parser.response.StatusCode) + " " + *header.reason;
  }
  return {};
}

}  // namespace answer

template <class Stream>
core::Result<Response> ReadAnswer(Stream& stream, boost::beast::flat_buffer& buffer, bool head,
                                  const std::function<bool(int)>& readsBody,
                                  const ReadFailureText& describe) {
  std::optional<AnswerParser> parser;
  size_t headerSize = 0;
  // Interim answers (100 Continue, 103 Early Hints) are followed by the real one.
  for (int interim = 0;; ++interim) {
    parser.emplace();
    parser->eager(false);
    // The body is not the parser's: its limit is the sink's.
    parser->body_limit(boost::none);
    if (head) parser->skip(true);
    const bool started = buffer.size() > 0 || interim > 0;
    if (auto read = answer::ReadHeader(stream, buffer, *parser, started, describe, headerSize);
        !read.ok()) {
      return read.error();
    }
    int code = parser->response.StatusCode;
    if (code < 100 || code >= 200 || code == 101) break;
    if (interim >= 5) return core::Fail("too many interim (1xx) answers");
  }
  // As Go's client: HTTP/1.0 answers have no transfer coding to check.
  if (parser->version >= 11) {
    if (auto coding = CheckTransferEncoding(parser->response.Header); !coding.ok()) {
      return coding.error();
    }
  }
  Response& response = parser->response;
  // Nobody reads it: the answer is handed on as soon as its header is in.
  if (readsBody && !readsBody(response.StatusCode)) return std::move(response);

  auto encoding = response.Header.Get("Content-Encoding");
  BodySink sink(encoding && IsGzipEncoding(*encoding));
  answer::BodyReader<Stream> body(stream, buffer, sink, describe);
  core::Status read;
  if (parser->is_done()) {
    // HEAD, 204, 304 and an empty length: no body.
  } else if (parser->chunked()) {
    read = body.Chunked(kMaxHeaderBytes - headerSize);
  } else if (auto length = parser->content_length()) {
    read = body.Length(*length);
  } else {
    read = body.ToEnd();
  }
  if (!read.ok()) {
    response.BodyError = read.error();
  } else if (auto finished = sink.Finish(); !finished.ok()) {
    response.BodyError = finished.error();
  }
  response.Body = std::move(sink.Body());
  return std::move(response);
}

}  // namespace http
