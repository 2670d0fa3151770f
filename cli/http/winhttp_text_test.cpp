/*
 * Checks the two conversions between WinHTTP's output and text. ReadAnswerHead is given whole
 * header blocks, well-formed and broken, and its status, fields or failure text are compared.
 * WinHttpCause is run over a table of codes and flags, each with the exact sentence expected.
 */
#include "cli/http/winhttp_text.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(ReadAnswerHead, StatusLineAndFields) {
  // Four lines follow the status line, but the one without a colon is dropped rather than failing
  // the block, which leaves three fields.
  auto head = ReadAnswerHead(
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nX-Two:  a \r\n"
      "x-two: b\r\nno colon here\r\n\r\n");
  // ASSERT ends the test here on failure, so head is not read below without a value.
  ASSERT_TRUE(head.ok()) << head.error().message;
  EXPECT_EQ(head->StatusCode, 503);
  EXPECT_EQ(head->Status, "503 Service Unavailable");
  // Looked up in lower case although the block spells it "Content-Type": names match whatever
  // their letter case.
  EXPECT_EQ(head->Fields.Get("content-type"), "text/plain");
  // Values trimmed, repeated names kept in order.
  ASSERT_EQ(head->Fields.Fields().size(), 3u);
  EXPECT_EQ(head->Fields.Fields()[1].second, "a");
  EXPECT_EQ(head->Fields.Fields()[2].second, "b");
}

// Tells the two failures apart: "garbage" and an empty block have no status line, while "HTTP/1.1"
// alone is taken as one whose code is missing. "20" is too short and "2x0" is not all digits.
TEST(ReadAnswerHead, Failures) {
  const struct {
    const char* block;
    const char* cause;
  } cases[] = {
      {"", "malformed HTTP response"},
      {"garbage\r\n\r\n", "malformed HTTP response"},
      {"HTTP/1.1 20 OK\r\n\r\n", "malformed HTTP status code"},
      {"HTTP/1.1 2x0 OK\r\n\r\n", "malformed HTTP status code"},
      {"HTTP/1.1\r\n\r\n", "malformed HTTP status code"},
  };
  for (const auto& c : cases) {
    auto head = ReadAnswerHead(c.block);
    // Must hold before error() is read on the next line.
    ASSERT_FALSE(head.ok()) << c.block;
    EXPECT_EQ(head.error().message, c.cause) << c.block;
  }
  // A status without reason phrase is kept as the code alone.
  auto bare = ReadAnswerHead("HTTP/1.1 204\r\n\r\n");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->Status, "204");
}

TEST(WinHttpCause, NamesTheFaultInWords) {
  // A flags value of 0 stands for no secure-failure notice; with 12175 it leads to the general
  // text.
  const struct {
    uint32_t error;
    uint32_t flags;
    const char* cause;
  } cases[] = {
      {12007, 0, "lookup api.example: no such host"},
      {12029, 0, "dial tcp api.example:443: connection refused or host unreachable"},
      {12030, 0, "connection reset or closed by the server"},
      {12152, 0, "malformed HTTP response"},
      // Winsock's codes, passed on by WinHTTP.
      {10054, 0, "connection reset by peer"},
      {10061, 0, "dial tcp api.example:443: connection refused"},
      {11001, 0, "lookup api.example: no such host"},
      // The secure-failure notice's flags tell what was wrong with the certificate.
      {12175, 0x08, "tls: certificate signed by unknown authority"},
      {12175, 0x10, "tls: certificate is not valid for api.example"},
      {12175, 0x20, "tls: certificate has expired or is not yet valid"},
      {12175, 0x80000000, "tls: secure channel error (handshake or certificate check failed)"},
      {12175, 0, "tls: secure connection failed"},
      // Codes that name the fault themselves.
      {12045, 0, "tls: certificate signed by unknown authority"},
      {12037, 0, "tls: certificate has expired or is not yet valid"},
      {12038, 0, "tls: certificate is not valid for api.example"},
      {12345, 0, "WinHTTP error 12345"},
  };
  for (const auto& c : cases) {
    // The same host serves all rows: lookup and certificate-name texts show it without ":443",
    // dial texts with it.
    EXPECT_EQ(WinHttpCause(c.error, c.flags, "api.example:443"), c.cause) << c.error;
  }
}

}  // namespace
}  // namespace http
