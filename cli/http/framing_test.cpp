#include "cli/http/framing.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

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

TEST(FramingTest, HeadersAreRewrittenForTheParser) {
  struct Case {
    const char* name;
    std::string block;
    std::string text;
    std::optional<std::string> reason;
  } cases[] = {
      {"as sent", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", {}},
      {"bare LF", "HTTP/1.1 200 OK\nA: b\n\n", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", {}},
      {"no reason phrase", "HTTP/1.1 200\r\n\r\n", "HTTP/1.1 200 \r\n\r\n", {}},
      {"no reason phrase, bare LF", "HTTP/1.1 204\n\n", "HTTP/1.1 204 \r\n\r\n", {}},
      {"control bytes in the reason", "HTTP/1.1 503 a\x1b[2J\x7f\tb\r\n\r\n",
       "HTTP/1.1 503 a?[2J?\tb\r\n\r\n", std::string("a\x1b[2J\x7f\tb")},
      // Only the reason phrase is masked: a bad field is the parser's to refuse.
      {"control bytes in a field",
       "HTTP/1.1 200 OK\r\nA: \x01\r\n\r\n",
       "HTTP/1.1 200 OK\r\nA: \x01\r\n\r\n",
       {}},
  };
  for (const auto& c : cases) {
    ParserHeader got = ForParser(c.block);
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.reason, c.reason) << c.name;
  }
}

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
    for (const auto& v : c.values) header.Add("transfer-encoding", v);
    auto got = CheckTransferEncoding(header);
    EXPECT_EQ(got.ok() ? "" : got.error().message, c.error);
  }
}

}  // namespace
}  // namespace http
