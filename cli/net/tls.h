// TLS for the connections of the POSIX round trip: one OpenSSL context with
// TLS 1.2 only, no ALPN, certificates checked against the trusted roots
// (roots.h, or SSL_CERT_FILE / SSL_CERT_DIR in their place) unless checking
// is off; a handshake sends SNI for names and checks the name or address.
#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <optional>
#include <string>

#include "cli/core/result.h"

namespace net {

struct TLSSettings {
  bool skipValidation = false;
  // SSL_CERT_FILE and SSL_CERT_DIR: in place of the system's bundles and directories ("": kept).
  std::string caFile;
  std::string caPath;
};

// The context of every connection, made and its roots loaded on first use.
class TLSContext {
 public:
  explicit TLSContext(TLSSettings settings) : settings_(std::move(settings)) {}
  core::Result<boost::asio::ssl::context*> Get();
  bool Verifies() const { return !settings_.skipValidation; }

 private:
  core::Status loadRoots(SSL_CTX* c);

  TLSSettings settings_;
  std::optional<boost::asio::ssl::context> context_;
};

// Before a handshake with `host`: SNI for a name, the name or address to
// check. Gives the address when host is an IP literal.
std::optional<std::string> PrepareHandshake(SSL* s, const std::string& host, bool verify);

// The failure of a handshake that ended with `ec`, in words.
core::Error HandshakeFailure(SSL* s, const boost::system::error_code& ec,
                             const std::optional<std::string>& ip, const std::string& host,
                             bool verify);

// Starts TLS on a stream to `host`.
template <class Lower>
core::Status Handshake(boost::asio::ssl::stream<Lower>& tls, const std::string& host, bool verify) {
  SSL* s = tls.native_handle();
  const std::optional<std::string> ip = PrepareHandshake(s, host, verify);
  boost::system::error_code ec;
  tls.handshake(boost::asio::ssl::stream_base::client, ec);
  if (!ec) return {};
  return HandshakeFailure(s, ec, ip, host, verify);
}

}  // namespace net
