// Trusted root files: any bytes read as a bundle. Each block found is whole
// (from its BEGIN line to its END line), no more certificates are taken than
// blocks were found, and a certificate that OpenSSL reads from a block of
// plain base64 (as Go decodes it) is found in the store by its subject.
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/net/root_store.h"
#include "cli/net/roots.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

// The body between the BEGIN and END lines is base64 with its padding only
// at the end (OpenSSL's reader also takes what follows padding; Go does not).
bool plainBase64(std::string_view block) {
  const size_t start = block.find('\n');
  const size_t stop = block.rfind("\n-----END ");
  std::string text;
  for (char c : block.substr(start, stop - start)) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!letter) return false;
    text += c;
  }
  const size_t pad = text.find('=');
  return text.size() % 4 == 0 && (pad == std::string::npos || pad + 2 >= text.size()) &&
         text.find_first_not_of('=', pad == std::string::npos ? text.size() : pad) ==
             std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto blocks = net::CertificateBlocks(text);
  for (std::string_view block : blocks) {
    Require(block.rfind("-----BEGIN ", 0) == 0);
    Require(block.size() > 5 && block.substr(block.size() - 5) == "-----");
  }
  X509_STORE* store = X509_STORE_new();
  Require(net::AddRoots(store, text) <= blocks.size());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, nullptr, nullptr);
  for (std::string_view block : blocks) {
    BIO* in = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    X509* cert = PEM_read_bio_X509_AUX(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (cert == nullptr || !plainBase64(block)) {
      X509_free(cert);
      continue;
    }
    STACK_OF(X509)* found = X509_STORE_CTX_get1_certs(ctx, X509_get_subject_name(cert));
    Require(found != nullptr && sk_X509_num(found) > 0);
    sk_X509_pop_free(found, X509_free);
    X509_free(cert);
  }
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return 0;
}
