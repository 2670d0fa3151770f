/*
 * Checks the wording of WinHttpCause against a table of codes, flags and expected texts. The rows
 * cover plain WinHTTP codes, Winsock codes, certificate faults told by flag or by code, and the
 * fallback for an unmapped number.
 */
#include "cli/http/winhttp_cause.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(WinHttpCause, NamesTheFaultInWords) {
  // Rows with code 12175 differ only in their flags, while 12045, 12037 and 12038 pass 0 to show
  // that the code alone is enough.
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
    // The host carries a port so that the rows show where it is kept and where it is cut; the code
    // is printed to identify a failing row.
    EXPECT_EQ(WinHttpCause(c.error, c.flags, "api.example:443"), c.cause) << c.error;
  }
}

}  // namespace
}  // namespace http
