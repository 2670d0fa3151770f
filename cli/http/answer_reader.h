// Reads one HTTP/1.1 answer from a stream with Boost.Beast: interim 1xx
// answers skipped, the header bounded (1 MiB), the body read only when the
// caller reads it, through a BodySink (gzip, the 256 MiB limit after
// decoding). A body that ends early is kept with its cause in
// Response::BodyError; a peer that closes TLS without close_notify is an
// error only while the body is incomplete. Included by the POSIX hop and the
// fuzz target only: it keeps Beast out of every other translation unit.
#pragma once

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/http/body.h"
#include "cli/http/response.h"

namespace http {

// The most bytes of an answer's status line and header fields.
inline constexpr std::uint32_t kMaxHeaderBytes = std::uint32_t{1} << 20;

// Words for a failure while reading an answer: `started` tells whether any
// byte of the answer had arrived.
using ReadFailureText = std::function<std::string(const boost::system::error_code&, bool started)>;

// Texts that do not depend on the transport below the HTTP parser.
inline std::string AnswerFailureText(const boost::system::error_code& ec, bool started) {
  namespace bhttp = boost::beast::http;
  if (ec == bhttp::error::header_limit) return "response header larger than 1 MiB";
  if (ec == bhttp::error::end_of_stream || ec == boost::asio::error::eof ||
      ec == boost::asio::ssl::error::stream_truncated || ec == bhttp::error::partial_message) {
    return started ? "connection closed in the middle of the response header"
                   : "connection closed by the server before any answer";
  }
  if (ec.category() == bhttp::make_error_code(bhttp::error::bad_status).category()) {
    return "malformed HTTP response (" + ec.message() + ")";
  }
  return ec.message();
}

// The parser: fields go straight into a Header (Beast's own field store
// cannot hold a value over 64 KiB) and body bytes straight into a BodySink.
class AnswerParser : public boost::beast::http::basic_parser<false> {
 public:
  Response response;
  // Why the sink refused more bytes, once it did.
  std::optional<core::Error> sinkFailure;

  // Only the body of an answer that is read goes anywhere.
  void CollectBody() {
    auto encoding = response.Header.Get("Content-Encoding");
    sink_ = std::make_unique<BodySink>(encoding && IsGzipEncoding(*encoding));
  }
  BodySink* Sink() { return sink_.get(); }

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb, string_view, string_view, int,
                       error_code&) override {}
  void on_response_impl(int code, string_view reason, int, error_code&) override {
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
  std::size_t on_body_impl(string_view body, error_code& ec) override { return take(body, ec); }
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) override {
    return take(body, ec);
  }
  void on_finish_impl(error_code&) override {}

  std::size_t take(string_view body, error_code& ec) {
    if (!sink_) return body.size();
    if (auto taken = sink_->Append(std::string_view(body.data(), body.size())); !taken.ok()) {
      sinkFailure = taken.error();
      // Stops the read: the cause is sinkFailure.
      ec = boost::beast::http::error::body_limit;
    }
    return body.size();
  }

  std::unique_ptr<BodySink> sink_;
};

// Beast refuses control bytes in a reason phrase, but servers send them and
// the phrase is only ever shown (escaped) to the user: the status line is
// read here first, its reason kept as sent and masked for the parser.
template <class Stream>
boost::system::error_code ReadStatusLine(Stream& stream, boost::beast::flat_buffer& buffer,
                                         std::optional<std::string>& reason) {
  reason.reset();
  for (;;) {
    auto data = buffer.data();
    char* bytes = static_cast<char*>(data.data());
    std::string_view text(bytes, data.size());
    if (auto eol = text.find('\n'); eol != std::string_view::npos) {
      std::string_view line = text.substr(0, eol);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      auto codeAt = line.find(' ');
      auto reasonAt = codeAt == std::string_view::npos ? codeAt : line.find(' ', codeAt + 1);
      if (reasonAt == std::string_view::npos) return {};
      std::string sent(line.substr(reasonAt + 1));
      bool masked = false;
      for (size_t i = 0; i < sent.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(sent[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
          bytes[reasonAt + 1 + i] = '?';
          masked = true;
        }
      }
      if (masked) reason = std::move(sent);
      return {};
    }
    // The parser reports a line this long as a header over the limit.
    if (text.size() >= kMaxHeaderBytes) return {};
    boost::system::error_code ec;
    buffer.commit(stream.read_some(buffer.prepare(4096), ec));
    if (ec) return ec;
  }
}

template <class Stream>
core::Result<Response> ReadAnswer(Stream& stream, boost::beast::flat_buffer& buffer, bool head,
                                  const std::function<bool(int)>& readsBody,
                                  const ReadFailureText& describe) {
  namespace bhttp = boost::beast::http;
  boost::system::error_code ec;
  std::optional<AnswerParser> parser;
  // Interim answers (100 Continue, 103 Early Hints) are followed by the real one.
  for (int interim = 0;; ++interim) {
    parser.emplace();
    parser->header_limit(kMaxHeaderBytes);
    // Our own limit applies, after decoding.
    parser->body_limit(boost::none);
    if (head) parser->skip(true);
    const size_t before = buffer.size();
    std::optional<std::string> reason;
    ec = ReadStatusLine(stream, buffer, reason);
    if (!ec) bhttp::read_header(stream, buffer, *parser, ec);
    if (ec) return core::Fail(describe(ec, before > 0 || buffer.size() > 0 || interim > 0));
    int code = parser->response.StatusCode;
    if (reason) parser->response.Status = std::to_string(code) + " " + *reason;
    if (code < 100 || code >= 200 || code == 101) break;
    if (interim >= 5) return core::Fail("too many interim (1xx) answers");
  }
  // Nobody reads it: the answer is handed on as soon as its header is in.
  if (readsBody && !readsBody(parser->response.StatusCode)) return std::move(parser->response);

  parser->CollectBody();
  // A body that runs until the connection closes has no other end.
  const bool closeDelimited = !parser->chunked() && !parser->content_length();
  if (!parser->is_done()) bhttp::read(stream, buffer, *parser, ec);
  Response& response = parser->response;
  if (parser->sinkFailure) {
    response.BodyError = parser->sinkFailure;
  } else if (ec == boost::asio::ssl::error::stream_truncated && closeDelimited) {
    // No close_notify, but nothing says the body was longer.
  } else if (ec == bhttp::error::partial_message || ec == boost::asio::error::eof ||
             ec == boost::asio::ssl::error::stream_truncated) {
    response.BodyError =
        core::Fail("response body cut short: the connection closed before its end");
  } else if (ec) {
    response.BodyError = core::Fail(describe(ec, true));
  }
  if (!response.BodyError) {
    if (auto finished = parser->Sink()->Finish(); !finished.ok())
      response.BodyError = finished.error();
  }
  response.Body = std::move(parser->Sink()->Body());
  return std::move(response);
}

}  // namespace http
