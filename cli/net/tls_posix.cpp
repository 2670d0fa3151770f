// OpenSSL settings and handshake failures of the POSIX connections.
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>

#include "cli/core/quote.h"
#include "cli/net/dial.h"
#include "cli/net/ip_address.h"
#include "cli/net/root_store.h"
#include "cli/net/roots.h"
#include "cli/net/tls.h"

namespace net {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using boost::system::error_code;

core::Result<ssl::context*> TLSContext::Get() {
  if (context_) return &*context_;
  // OpenSSL's configuration file is never read: it may name engines or
  // providers, shared objects a static binary must not load, and the
  // settings here are complete without it.
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  ssl::context context(ssl::context::tls_client);
  SSL_CTX* c = context.native_handle();
  SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(c, TLS1_2_VERSION);
  // No keylog callback is ever set: session secrets are not written anywhere.
  if (settings_.skipValidation) {
    SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
  } else {
    SSL_CTX_set_verify(c, SSL_VERIFY_PEER, nullptr);
    if (auto loaded = loadRoots(c); !loaded.ok()) return loaded.error();
  }
  context_.emplace(std::move(context));
  return &*context_;
}

core::Status TLSContext::loadRoots(SSL_CTX* c) {
  X509_STORE* store = SSL_CTX_get_cert_store(c);
  auto read = ReadRoots(settings_.caFile, settings_.caPath,
                        [store](std::string_view pem) { return AddRoots(store, pem); });
  if (!read.ok()) return read.error();
  return {};
}

std::optional<std::string> PrepareHandshake(SSL* s, const std::string& host, bool verify) {
  // The address of an IP literal, its zone left out; nothing for a name.
  std::optional<std::string> ip;
  const std::string address = host.substr(0, host.find('%'));
  std::array<unsigned char, 4> v4{};
  std::array<unsigned char, 16> v6{};
  if (ParseIPv4(address, v4) || ParseIPv6(address, v6)) ip = address;
  // One final dot dropped, as Go does: "localhost." is sent and checked as "localhost".
  std::string name = host;
  if (!ip && name.size() > 1 && name.back() == '.') name.pop_back();
  if (!ip) SSL_set_tlsext_host_name(s, name.c_str());
  if (verify) {
    if (ip) {
      // An IPv4-mapped address ("::ffff:127.0.0.1") is its IPv4 address.
      constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
      std::string checked = *ip;
      if (ip->find(':') != std::string::npos && std::equal(kMapped, kMapped + 12, v6.begin())) {
        checked = std::to_string(v6[12]) + "." + std::to_string(v6[13]) + "." +
                  std::to_string(v6[14]) + "." + std::to_string(v6[15]);
      }
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s), checked.c_str());
    } else {
      SSL_set1_host(s, name.c_str());
    }
  }
  return ip;
}

core::Error HandshakeFailure(SSL* s, const error_code& ec, const std::optional<std::string>& ip,
                             const std::string& host, bool verify) {
  long verified = SSL_get_verify_result(s);
  if (verify && verified != X509_V_OK) {
    std::string cause =
        std::string("certificate verification failed: ") + X509_verify_cert_error_string(verified);
    if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
      cause +=
          " (the certificate is not valid for the host name " + core::Quote(ip ? *ip : host) + ")";
    }
    return core::Fail(cause);
  }
  if (ClosedByPeer(ec)) return core::Fail("TLS handshake failed: connection closed by the server");
  std::string reason = ec.message();
  if (const char* r = ERR_reason_error_string(ec.value()); r != nullptr) reason = r;
  if (ec.category() != asio::error::get_ssl_category()) reason = IOFailure(ec);
  return core::Fail("TLS handshake failed: " + reason);
}

}  // namespace net
