#include "cli/http/response_head.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

std::string fieldsOf(const ResponseHead& head) {
  std::string out;
  for (const auto& [name, value] : head.Fields.Fields()) out += name + "=" + value + ";";
  return out;
}

TEST(ResponseHeadTest, ReadsWhatGoClientsRead) {
  struct Case {
    const char* name;
    std::string block;
    int version;
    std::string status;
    std::string fields;
  } cases[] = {
      {"as sent", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", 11, "200 OK", "A=b;"},
      {"bare LF", "HTTP/1.1 200 OK\nA: b\n\n", 11, "200 OK", "A=b;"},
      {"no reason phrase", "HTTP/1.1 204\r\n\r\n", 11, "204", ""},
      {"no reason phrase, bare LF", "HTTP/1.0 204\n\n", 10, "204", ""},
      // Control bytes of a reason phrase are kept as sent: it is only shown, escaped.
      {"control bytes in the reason", "HTTP/1.1 503 a\x1b[2J\x7f\tb\r\n\r\n", 11,
       "503 a\x1b[2J\x7f\tb", ""},
      {"value trimmed, names canonical, repeats kept",
       "HTTP/1.1 200 OK\r\nx-two:  a \t\r\nX-TWO: b\r\n\r\n", 11, "200 OK", "X-Two=a;X-Two=b;"},
      {"folded value", "HTTP/1.1 200 OK\r\nA: one\r\n  two\r\n\tthree\r\n\r\n", 11, "200 OK",
       "A=one two three;"},
      {"empty value", "HTTP/1.1 200 OK\r\nA:\r\n\r\n", 11, "200 OK", "A=;"},
      {"bytes past ASCII, the code as a number", "HTTP/1.1 042 \xc3\xa9\r\nA: \xff\r\n\r\n", 11,
       "42 \xc3\xa9", "A=\xff;"},
  };
  for (const auto& c : cases) {
    auto head = ParseResponseHead(c.block);
    ASSERT_TRUE(head.ok()) << c.name << ": " << head.error().message;
    EXPECT_EQ(head->Version, c.version) << c.name;
    EXPECT_EQ(head->Status, c.status) << c.name;
    EXPECT_EQ(std::to_string(head->StatusCode), c.status.substr(0, c.status.find(' '))) << c.name;
    EXPECT_EQ(fieldsOf(*head), c.fields) << c.name;
  }
}

TEST(ResponseHeadTest, FramingFields) {
  struct Case {
    std::string fields;
    std::optional<std::uint64_t> length;
    bool chunked;
    std::string error;
  } cases[] = {
      {"Content-Length: 5\r\n", 5, false, ""},
      {"content-length: 5, 5\r\nContent-Length: 5\r\n", 5, false, ""},
      {"Transfer-Encoding: gzip, chunked\r\n", {}, true, ""},
      {"Transfer-Encoding: chunked, gzip\r\n", {}, false, ""},
      {"Connection: close, , keep-alive\r\n", {}, false, ""},
      {"Content-Length: 5, 6\r\n", {}, false, "malformed HTTP response (multiple Content-Length)"},
      {"Content-Length: 5\r\nContent-Length: 6\r\n",
       {},
       false,
       "malformed HTTP response (multiple Content-Length)"},
      {"Content-Length: 5,\r\n", {}, false, "malformed HTTP response (bad Content-Length)"},
      {"Content-Length: -1\r\n", {}, false, "malformed HTTP response (bad Content-Length)"},
      {"Content-Length: 18446744073709551616\r\n",
       {},
       false,
       "malformed HTTP response (bad Content-Length)"},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n",
       {},
       false,
       "malformed HTTP response (bad Content-Length)"},
      {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n",
       {},
       false,
       "malformed HTTP response (bad Transfer-Encoding)"},
      {"Connection: close;x\r\n", {}, false, "malformed HTTP response (bad value)"},
  };
  for (const auto& c : cases) {
    auto head = ParseResponseHead("HTTP/1.1 200 OK\r\n" + c.fields + "\r\n");
    if (!c.error.empty()) {
      ASSERT_FALSE(head.ok()) << c.fields;
      EXPECT_EQ(head.error().message, c.error) << c.fields;
      continue;
    }
    ASSERT_TRUE(head.ok()) << c.fields << ": " << head.error().message;
    EXPECT_EQ(head->ContentLength, c.length) << c.fields;
    EXPECT_EQ(head->Chunked, c.chunked) << c.fields;
  }
}

TEST(ResponseHeadTest, RefusesMalformedHeads) {
  struct Case {
    std::string block;
    std::string error;
  } cases[] = {
      {"\r\n\r\n", "malformed HTTP response header"},
      {"\r\n\r\n\r\n\r\n", "malformed HTTP response (bad version)"},
      {"HTTP/2.0 200 OK\r\n\r\n", "malformed HTTP response (bad version)"},
      {"HTTP/1.1\r\n\r\n", "malformed HTTP response (bad version)"},
      {"HTTX/1.1 200 OK\r\n\r\n", "malformed HTTP response (bad version)"},
      {"HTTP/1.1 20 OK\r\n\r\n", "malformed HTTP response (bad status)"},
      {"HTTP/1.1 2x0 OK\r\n\r\n", "malformed HTTP response (bad status)"},
      {"HTTP/1.1  200 OK\r\n\r\n", "malformed HTTP response (bad status)"},
      {"HTTP/1.1 200 OK\r\nno colon\r\n\r\n", "malformed HTTP response (bad field)"},
      {"HTTP/1.1 200 OK\r\n: empty name\r\n\r\n", "malformed HTTP response (bad field)"},
      {"HTTP/1.1 200 OK\r\nA b: c\r\n\r\n", "malformed HTTP response (bad field)"},
      {"HTTP/1.1 200 OK\r\nA: \x01\r\n\r\n", "malformed HTTP response (bad value)"},
      {"HTTP/1.1 200 OK\r\nA: b\rc\r\n\r\n", "malformed HTTP response (bad line ending)"},
      {"HTTP/1.1 200 OK\r\n\rX\r\n\r\n", "malformed HTTP response (bad line ending)"},
      {"HTTP/1.1 200 OK\r\nA: x\r\n " + std::string(5000, 'y') + "\r\n\r\n",
       "response header larger than 1 MiB"},
      {"HTTP/1.1 200 OK", "malformed HTTP response header"},
  };
  for (const auto& c : cases) {
    auto head = ParseResponseHead(c.block);
    ASSERT_FALSE(head.ok()) << c.block;
    EXPECT_EQ(head.error().message, c.error) << c.block;
  }
}

}  // namespace
}  // namespace http
