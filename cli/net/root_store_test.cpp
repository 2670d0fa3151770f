#include "cli/net/root_store.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <string>

namespace net {
namespace {

// A self-signed certificate named `cn`, as PEM (`trusted`: with OpenSSL's
// trust settings, as a TRUSTED CERTIFICATE block).
std::string selfSigned(const char* cn, bool trusted = false) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key);
  X509_sign(x, key, EVP_sha256());
  if (trusted) X509_add1_trust_object(x, OBJ_nid2obj(NID_server_auth));
  BIO* out = BIO_new(BIO_s_mem());
  if (trusted) {
    PEM_write_bio_X509_AUX(out, x);
  } else {
    PEM_write_bio_X509(out, x);
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  std::string pem(data, size);
  BIO_free(out);
  X509_free(x);
  EVP_PKEY_free(key);
  return pem;
}

X509* parsed(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x = PEM_read_bio_X509_AUX(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return x;
}

// Whether `pem`, a self-signed certificate, verifies as a server's against `store`.
bool verifies(X509_STORE* store, const std::string& pem) {
  X509* leaf = parsed(pem);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf, nullptr);
  X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
  const bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_free(leaf);
  return ok;
}

// One block that does not parse loses only itself; each root is found when
// a chain asks for it.
TEST(AddRoots, MalformedBlocksSkipped) {
  const std::string a = selfSigned("a"), b = selfSigned("b"), c = selfSigned("c", true);
  const std::string stranger = selfSigned("d");
  const std::string cut = a.substr(0, a.size() / 2) + "\n-----END CERTIFICATE-----\n";
  const std::string pem =
      a + "-----BEGIN CERTIFICATE-----\n!!not base64!!\n-----END CERTIFICATE-----\n" + cut + b +
      "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----\n" + c + a;
  X509_STORE* store = X509_STORE_new();
  EXPECT_EQ(AddRoots(store, pem), 4u);  // a, b, c and a again
  EXPECT_EQ(AddRoots(store, "no certificates\n"), 0u);
  EXPECT_TRUE(verifies(store, b));
  EXPECT_TRUE(verifies(store, a));
  EXPECT_TRUE(verifies(store, c));
  EXPECT_FALSE(verifies(store, stranger));
  // Only the roots asked for were parsed and kept.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 3);
  X509_STORE_free(store);
}

}  // namespace
}  // namespace net
