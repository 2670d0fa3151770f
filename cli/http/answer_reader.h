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
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <functional>
#include <optional>
#include <string>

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

template <class Stream>
core::Result<Response> ReadAnswer(Stream& stream, boost::beast::flat_buffer& buffer, bool head,
                                  const std::function<bool(int)>& readsBody,
                                  const ReadFailureText& describe) {
  namespace bhttp = boost::beast::http;
  boost::system::error_code ec;
  std::optional<bhttp::response_parser<bhttp::buffer_body>> parser;
  // Interim answers (100 Continue, 103 Early Hints) are followed by the real one.
  for (int interim = 0;; ++interim) {
    parser.emplace();
    parser->header_limit(kMaxHeaderBytes);
    // Our own limit applies after decoding.
    parser->body_limit(boost::none);
    if (head) parser->skip(true);
    const size_t before = buffer.size();
    bhttp::read_header(stream, buffer, *parser, ec);
    if (ec) return core::Fail(describe(ec, before > 0 || buffer.size() > 0 || interim > 0));
    int code = parser->get().result_int();
    if (code < 100 || code >= 200 || code == 101) break;
    if (interim >= 5) return core::Fail("too many interim (1xx) answers");
  }

  Response response;
  const auto& message = parser->get();
  response.StatusCode = message.result_int();
  response.Status = std::to_string(response.StatusCode);
  if (!message.reason().empty()) {
    response.Status += " ";
    response.Status.append(message.reason().data(), message.reason().size());
  }
  std::string encoding;
  for (const auto& field : message) {
    std::string name(field.name_string());
    std::string value(field.value());
    response.Header.Add(name, value);
  }
  if (auto e = response.Header.Get("Content-Encoding")) encoding = *e;
  // Nobody reads it: the answer is handed on as soon as its header is in.
  if (readsBody && !readsBody(response.StatusCode)) return response;

  BodySink sink(IsGzipEncoding(encoding));
  // A body that runs until the connection closes has no other end.
  const bool closeDelimited = !parser->chunked() && !parser->content_length();
  char chunk[64 * 1024];
  while (!parser->is_done()) {
    parser->get().body().data = chunk;
    parser->get().body().size = sizeof chunk;
    bhttp::read(stream, buffer, *parser, ec);
    if (ec == bhttp::error::need_buffer) ec = {};
    const size_t got = sizeof chunk - parser->get().body().size;
    if (auto appended = sink.Append(std::string_view(chunk, got)); !appended.ok()) {
      response.BodyError = appended.error();
      break;
    }
    if (ec == boost::asio::ssl::error::stream_truncated && closeDelimited) {
      // No close_notify, but nothing says the body was longer.
      break;
    }
    if (ec) {
      if (ec == bhttp::error::partial_message || ec == boost::asio::error::eof ||
          ec == boost::asio::ssl::error::stream_truncated) {
        response.BodyError = core::Fail("unexpected EOF: the connection closed before the end of the body");
      } else {
        response.BodyError = core::Fail(describe(ec, true));
      }
      break;
    }
  }
  if (!response.BodyError) {
    if (auto finished = sink.Finish(); !finished.ok()) response.BodyError = finished.error();
  }
  response.Body = std::move(sink.Body());
  return response;
}

}  // namespace http
