/*
 * Runs the response reader over wire text held in memory, so no socket is needed. A byte source
 * hands the text out in capped pieces and then reports a close; ReadResponse pulls from it, and
 * the checks look at the status, the body and the two places an error can land: the failed result
 * itself, or BodyError beside a body kept in part. One table covers framing and interim answers,
 * and two further tests cover a body the caller declines and interim answers counted before the
 * first byte.
 */
#include "cli/http/response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace http {
namespace {

// A peer's bytes, handed over a few at a time so that every line and
// chunk boundary falls inside a read somewhere; then the peer closes.
class TextSource : public ByteSource {
 public:
  TextSource(std::string text, size_t step) : text_(std::move(text)), step_(step) {}
  core::Result<size_t> ReadSome(char* into, size_t room) override {
    // The smallest of the three bounds wins, and at_ never passes the text's size, so the
    // subtraction cannot wrap. Ten bytes with a step of 7 come out as 7, 3, then 0, and that 0 is
    // how the reader sees the close.
    const size_t n = std::min({room, step_, text_.size() - at_});
    std::memcpy(into, text_.data() + at_, n);
    at_ += n;
    return n;
  }
  size_t read() const { return at_; }

 private:
  std::string text_;
  size_t step_;
  size_t at_ = 0;
};

// Ends the status line only: a case adds its own fields and the blank line that closes the head.
const std::string kOK = "HTTP/1.1 200 OK\r\n";

TEST(ReadResponseTest, HeadFramingAndBody) {
  const struct {
    const char* name;
    std::string wire;
    bool head;  // a HEAD request
    int status;
    std::string body;
    std::string bodyError;  // "" for none
    std::string error;      // the read's own failure, "" for none
  } cases[] = {
      {"length", kOK + "Content-Length: 5\r\n\r\nhello and more", false, 200, "hello", "", ""},
      {"length_cut", kOK + "Content-Length: 9\r\n\r\nhello", false, 200, "hello",
       "response body cut short: the connection closed before its end", ""},
      {"to_close", kOK + "\r\nall of it", false, 200, "all of it", "", ""},
      {"chunked", kOK + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\nT: x\r\n\r\n",
       false, 200, "abcde", "", ""},
      {"chunked_cut", kOK + "Transfer-Encoding: chunked\r\n\r\n5\r\nab", false, 200, "ab",
       "response body cut short: the connection closed before its end", ""},
      {"chunk_without_line_end", kOK + "Transfer-Encoding: chunked\r\n\r\n1\r\naXY0\r\n\r\n", false,
       200, "a", "malformed chunked encoding (no line end after a chunk)", ""},
      {"head_has_no_body", kOK + "Content-Length: 5\r\n\r\n", true, 200, "", "", ""},
      {"no_content", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", false, 204, "",
       "", ""},
      {"interims_skipped",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + kOK +
           "Content-Length: 2\r\n\r\nok",
       false, 200, "ok", "", ""},
      {"six_interims",
       [] {
         // Six is one more than the reader accepts, so the final 200 is never returned.
         std::string w;
         for (int i = 0; i < 6; ++i) w += "HTTP/1.1 103 Early Hints\r\n\r\n";
         return w + kOK + "\r\n";
       }(),
       false, 0, "", "", "too many interim (1xx) answers"},
      {"nothing", "", false, 0, "", "", "connection closed by the server before any answer"},
      {"head_cut", "HTTP/1.1 200 OK\r\nContent-", false, 0, "", "",
       "connection closed in the middle of the response header"},
  };
  for (const auto& c : cases) {
    for (size_t step : {size_t{1}, size_t{7}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + " in reads of " + std::to_string(step));
      // Reading uses a source up, so each step size gets a new one.
      TextSource source(c.wire, step);
      // A null predicate means that every body is read.
      auto got = ReadResponse(source, c.head, nullptr);
      if (!c.error.empty()) {
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().message, c.error);
        // A failed result holds no response to compare.
        continue;
      }
      ASSERT_TRUE(got.ok()) << got.error().message;
      EXPECT_EQ(got->StatusCode, c.status);
      EXPECT_EQ(got->Body, c.body);
      EXPECT_EQ(got->BodyError ? got->BodyError->message : "", c.bodyError);
    }
  }
}

TEST(ReadResponseTest, ABodyNobodyReadsIsLeftOnTheWire) {
  const std::string head = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\n";
  // One byte per read makes the count below exact: a larger step could pull body bytes in along
  // with the head's end.
  TextSource source(head + "gone", 1);
  auto got = ReadResponse(source, false, [](int status) { return status == 200; });
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->Status, "404 Not Found");
  EXPECT_EQ(got->Body, "");
  EXPECT_FALSE(got->BodyError);
  EXPECT_EQ(source.read(), head.size());
}

TEST(ReadResponseTest, InterimsReadElsewhereCountTowardsTheLimit) {
  const std::string wire = "HTTP/1.1 103 Early Hints\r\n\r\n" + kOK + "\r\n";
  TextSource fresh(wire, 4096);
  // 4 counted beforehand plus the 1 on the wire make 5, the most allowed; starting from 5, the
  // same wire makes 6 and is refused.
  EXPECT_TRUE(ReadResponse(fresh, false, nullptr, 4).ok());
  TextSource late(wire, 4096);
  auto refused = ReadResponse(late, false, nullptr, 5);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "too many interim (1xx) answers");
}

}  // namespace
}  // namespace http
