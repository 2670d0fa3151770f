/*
 * Turns a numeric WinHTTP or Winsock error into one line of text. WinHttpCause switches on the
 * code; most codes map straight to a phrase, some with the host put in. Codes about the server's
 * certificate go through CertificateCause, which words a set of flags, so that a fault reads the
 * same whether it came as its own code or as a flag of the general secure failure. Nothing is
 * stored between calls.
 */
#include "cli/http/winhttp_cause.h"

namespace http {
namespace {

// WinHTTP's error codes and secure-failure flags (winhttp.h).
constexpr uint32_t kBase = 12000;
// The codes are written as offsets from kBase, so this one is 12002.
constexpr uint32_t kTimeout = kBase + 2;
constexpr uint32_t kNameNotResolved = kBase + 7;
constexpr uint32_t kOperationCancelled = kBase + 17;
constexpr uint32_t kCannotConnect = kBase + 29;
constexpr uint32_t kConnectionError = kBase + 30;
constexpr uint32_t kCertDateInvalid = kBase + 37;
constexpr uint32_t kCertCNInvalid = kBase + 38;
constexpr uint32_t kClientCertNeeded = kBase + 44;
constexpr uint32_t kInvalidCA = kBase + 45;
constexpr uint32_t kCertRevFailed = kBase + 57;
constexpr uint32_t kInvalidServerResponse = kBase + 152;
constexpr uint32_t kInvalidHeader = kBase + 153;
constexpr uint32_t kSecureChannelError = kBase + 157;
constexpr uint32_t kInvalidCert = kBase + 169;
constexpr uint32_t kCertRevoked = kBase + 170;
// The one code for which WinHttpCause reads the caller's secureFlags.
constexpr uint32_t kSecureFailure = kBase + 175;
constexpr uint32_t kCertWrongUsage = kBase + 179;
constexpr uint32_t kHeaderCountExceeded = kBase + 181;
constexpr uint32_t kHeaderSizeOverflow = kBase + 182;
constexpr uint32_t kChunkedHeaderOverflow = kBase + 183;
constexpr uint32_t kDrainOverflow = kBase + 184;
constexpr uint32_t kSecureFailureProxy = kBase + 188;

// Winsock's codes, which WinHTTP passes on for some socket failures.
constexpr uint32_t kWsaConnAborted = 10053;
constexpr uint32_t kWsaConnReset = 10054;
constexpr uint32_t kWsaTimedOut = 10060;
constexpr uint32_t kWsaConnRefused = 10061;
constexpr uint32_t kWsaHostUnreach = 10065;
constexpr uint32_t kWsaHostNotFound = 11001;

// Each flag is a bit of its own, so one notice can carry several at once.
constexpr uint32_t kFlagRevFailed = 0x01;
constexpr uint32_t kFlagInvalidCert = 0x02;
constexpr uint32_t kFlagRevoked = 0x04;
constexpr uint32_t kFlagInvalidCA = 0x08;
constexpr uint32_t kFlagCNInvalid = 0x10;
constexpr uint32_t kFlagDateInvalid = 0x20;
constexpr uint32_t kFlagWrongUsage = 0x40;
constexpr uint32_t kFlagChannelError = 0x80000000;

// The certificate's fault, most telling first, from the secure-failure flags.
std::string CertificateCause(uint32_t flags, std::string_view host) {
  // Cuts the port at the last colon: "api.example:443" gives "api.example", and "[::1]:443" gives
  // "[::1]". With no colon rfind returns npos and the whole text is kept.
  const std::string name(host.substr(0, host.rfind(':')));
  // The order of these tests decides which fault is named when several bits are set: 0x28 holds
  // 0x08 and 0x20 and reads as an unknown authority, not as an expired certificate.
  if (flags & kFlagInvalidCA) return "tls: certificate signed by unknown authority";
  if (flags & kFlagCNInvalid) return "tls: certificate is not valid for " + name;
  if (flags & kFlagDateInvalid) return "tls: certificate has expired or is not yet valid";
  if (flags & kFlagRevoked) return "tls: certificate has been revoked";
  if (flags & kFlagWrongUsage) return "tls: certificate is not meant for server authentication";
  if (flags & kFlagRevFailed) return "tls: certificate revocation could not be checked";
  if (flags & kFlagInvalidCert) return "tls: certificate is not valid";
  if (flags & kFlagChannelError) {
    return "tls: secure channel error (handshake or certificate check failed)";
  }
  // Empty means that no known flag was set; the caller then picks a general text.
  return "";
}

}  // namespace

std::string WinHttpCause(uint32_t error, uint32_t secureFlags, std::string_view host) {
  switch (error) {
    // Winsock's values lie below kBase, so both families share one switch without clashing.
    case kWsaConnReset:
      return "connection reset by peer";
    case kWsaConnAborted:
      return "connection aborted";
    case kWsaConnRefused:
      // The port is kept here, since the refusal concerns that port: "dial tcp api.example:443:
      // connection refused".
      return "dial tcp " + std::string(host) + ": connection refused";
    case kWsaHostUnreach:
      return "dial tcp " + std::string(host) + ": no route to host";
    case kWsaTimedOut:
      return "timed out";
    case kWsaHostNotFound:
    case kNameNotResolved:
      // A lookup concerns the name alone, so the port is dropped as in CertificateCause.
      return "lookup " + std::string(host.substr(0, host.rfind(':'))) + ": no such host";
    case kCannotConnect:
      // This code does not tell a refusal from an unreachable host, so the text names both.
      return "dial tcp " + std::string(host) + ": connection refused or host unreachable";
    case kConnectionError:
      return "connection reset or closed by the server";
    case kTimeout:
      return "timed out";
    case kOperationCancelled:
      return "request cancelled";
    case kInvalidServerResponse:
    case kInvalidHeader:
      return "malformed HTTP response";
    case kHeaderCountExceeded:
    case kHeaderSizeOverflow:
      // The round trip sets the limit to 1 MiB, as on every other platform.
      return "response header larger than 1 MiB";
    case kChunkedHeaderOverflow:
      return "chunk line or trailer larger than the limit";
    case kDrainOverflow:
      return "response body larger than the drain limit";
    case kClientCertNeeded:
      return "tls: the server asks for a client certificate";
    case kSecureFailureProxy:
      return "tls: secure connection to the proxy failed";
    // From here to kSecureChannelError the code itself names the fault. It is passed on as the
    // matching single flag to reuse the wording, and secureFlags is ignored: 12037 becomes 0x20
    // and reads as expired or not yet valid.
    case kCertDateInvalid:
      return CertificateCause(kFlagDateInvalid, host);
    case kCertCNInvalid:
      return CertificateCause(kFlagCNInvalid, host);
    case kInvalidCA:
      return CertificateCause(kFlagInvalidCA, host);
    case kCertRevFailed:
      return CertificateCause(kFlagRevFailed, host);
    case kInvalidCert:
      return CertificateCause(kFlagInvalidCert, host);
    case kCertRevoked:
      return CertificateCause(kFlagRevoked, host);
    case kCertWrongUsage:
      return CertificateCause(kFlagWrongUsage, host);
    case kSecureChannelError:
      return CertificateCause(kFlagChannelError, host);
    case kSecureFailure:
      // With flags of 0, or only bits that CertificateCause does not know, the cause is empty and
      // the general text below is used.
      if (std::string cause = CertificateCause(secureFlags, host); !cause.empty()) return cause;
      return "tls: secure connection failed";
    default:
      // Keeps the number, so that an unmapped code can still be looked up.
      return "WinHTTP error " + std::to_string(error);
  }
}

}  // namespace http
