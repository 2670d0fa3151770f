/*
 * Checks the framing rules on literal bytes and hand-built heads, with no stream or parser
 * involved. Each test walks a table of inputs and wanted results, and failure texts are compared
 * in full because they reach the user as they stand.
 */
#include "cli/http/framing.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

// In the mixed case the last field's LF is at 21 and a CR LF follows, so the end is 21 + 3 = 24.
// The resumed search starts at 22, the very LF before the blank line; from 23 on it would find
// nothing.
TEST(FramingTest, HeaderEndsAtTheFirstBlankLine) {
  struct Case {
    std::string bytes;
    size_t end;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody", 25},
      {"HTTP/1.1 200 OK\nA: b\n\nbody", 22},
      {"HTTP/1.1 200 OK\r\nA: b\n\r\n", 24},
      {"HTTP/1.1 200 OK\r\nA: b\r\n", std::string::npos},
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r", std::string::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderEnd(c.bytes), c.end) << c.bytes;
  // A search that resumes where the previous one stopped finds the same end.
  EXPECT_EQ(HeaderEnd("HTTP/1.1 200 OK\r\nA: b\r\n\r\n", 22), 25u);
}

// The status and the HEAD flag are decided before length and chunking, which is why 304 with
// chunks still has no body.
TEST(FramingTest, HowTheBodyEnds) {
  struct Case {
    int status;
    std::optional<std::uint64_t> length;
    bool chunked;
    bool headRequest;
    BodyFraming want;
  } cases[] = {
      {200, 5, false, false, BodyFraming::kLength},
      {200, 0, false, false, BodyFraming::kNone},
      {200, {}, true, false, BodyFraming::kChunked},
      {200, {}, false, false, BodyFraming::kToClose},
      // A length on these is not a body's.
      {200, 5, false, true, BodyFraming::kNone},
      {204, 5, false, false, BodyFraming::kNone},
      {304, {}, true, false, BodyFraming::kNone},
      {101, {}, false, false, BodyFraming::kNone},
  };
  for (const auto& c : cases) {
    ResponseHead head;
    head.StatusCode = c.status;
    head.ContentLength = c.length;
    head.Chunked = c.chunked;
    EXPECT_EQ(FramingOf(head, c.headRequest), c.want) << c.status;
  }
}

// For "1a" the size goes 0, 1, then 1 * 16 + 10 = 26. Sixteen digits are the longest size
// accepted, and seventeen fail on their count before any digit is read.
TEST(FramingTest, ChunkSizeLines) {
  struct Case {
    std::string line;
    std::uint64_t size;
    std::string error;
  } cases[] = {
      {"1a\r", 26, ""},
      {"1A", 26, ""},
      {"0", 0, ""},
      {"5;name=value;other=\"quoted;text\"\r", 5, ""},
      {"5 \t\r", 5, ""},
      {"ffffffffffffffff", 0xffffffffffffffffu, ""},
      {"", 0, "malformed chunked encoding (empty chunk size)"},
      {";ext", 0, "malformed chunked encoding (empty chunk size)"},
      {"10000000000000000", 0, "malformed chunked encoding (chunk size too large)"},
      {"5x", 0, "malformed chunked encoding (invalid byte in chunk size)"},
      {"-1", 0, "malformed chunked encoding (invalid byte in chunk size)"},
      {"5 ;ext", 0, "malformed chunked encoding (invalid byte in chunk size)"},
  };
  for (const auto& c : cases) {
    auto got = ChunkSize(c.line);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << c.line << ": " << got.error().message;
      EXPECT_EQ(*got, c.size) << c.line;
    } else {
      ASSERT_FALSE(got.ok()) << c.line;
      EXPECT_EQ(got.error().message, c.error) << c.line;
    }
  }
}

// The long value is cut after 64 bytes, so its final escape byte never gets into the message. Two
// fields fail on their number, whatever they name.
TEST(FramingTest, OnlyChunkedIsATransferCoding) {
  struct Case {
    std::vector<std::string> values;
    std::string error;
  } cases[] = {
      {{}, ""},
      {{"chunked"}, ""},
      {{" Chunked\t"}, ""},
      {{"gzip, chunked"}, "unsupported transfer encoding: \"gzip, chunked\""},
      {{"identity"}, "unsupported transfer encoding: \"identity\""},
      {{"gzip", "chunked"}, "too many transfer encodings: 2 Transfer-Encoding fields"},
      {{std::string(100, 'x') + "\x1b"},
       "unsupported transfer encoding: \"" + std::string(64, 'x') + "\"…"},
  };
  for (const auto& c : cases) {
    Header header;
    header.Add("Content-Type", "text/plain");
    // The lower-case name matters: the check compares with "Transfer-Encoding" exactly, so it
    // relies on Header storing names in that spelling.
    for (const auto& v : c.values) header.Add("transfer-encoding", v);
    auto got = CheckTransferEncoding(header);
    // An empty text stands for success, so one comparison covers both outcomes.
    EXPECT_EQ(got.ok() ? "" : got.error().message, c.error);
  }
}

}  // namespace
}  // namespace http
