#include "cli/net/root_store.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <string>
#include <vector>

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

// A certificate for the chains below: its key and its PEM text.
struct Cert {
  EVP_PKEY* key = nullptr;
  std::string pem;
};

// A certificate named `cn` for `key`, signed by `by` (itself when null) under
// the issuer name `issuer` (cn when null); valid from `from` to `to` seconds
// from now; an authority when `ca`. No key identifiers, as many leaves and
// older roots have none.
Cert issue(const char* cn, EVP_PKEY* key, const Cert* by, const char* issuer, bool ca,
           long from = -60, long to = 3600) {
  Cert out{key, ""};
  X509* x = X509_new();
  X509_set_version(x, 2);
  static long serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(x), from);
  X509_gmtime_adj(X509_getm_notAfter(x), to);
  auto name = [](X509_NAME* n, const char* text) {
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(text),
                               -1, -1, 0);
  };
  name(X509_get_subject_name(x), cn);
  name(X509_get_issuer_name(x), issuer != nullptr ? issuer : cn);
  X509_set_pubkey(x, key);
  if (ca) {
    X509_EXTENSION* bc =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(x, bc, -1);
    X509_EXTENSION_free(bc);
  }
  X509_sign(x, by != nullptr ? by->key : key, EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  out.pem.assign(data, size);
  BIO_free(bio);
  X509_free(x);
  return out;
}

// The verification result of `leaf` (with the untrusted `chain` sent beside
// it) against a store of `roots`, each added as a file of its own.
int verifyResult(const std::vector<std::string>& roots, const std::string& leaf,
                 const std::vector<std::string>& chain = {}) {
  X509_STORE* store = X509_STORE_new();
  for (const std::string& pem : roots) AddRoots(store, pem);
  X509* cert = parsed(leaf);
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  for (const std::string& pem : chain) sk_X509_push(untrusted, parsed(pem));
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, cert, untrusted);
  X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
  const int result = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  sk_X509_pop_free(untrusted, X509_free);
  X509_free(cert);
  X509_STORE_free(store);
  return result;
}

// Every root is an anchor, and the root whose key signed the chain is found
// among others of its name, in whatever order the roots are listed.
TEST(AddRoots, AnchorsAsGoFindsThem) {
  EVP_PKEY* k1 = EVP_EC_gen("P-256");
  EVP_PKEY* k2 = EVP_EC_gen("P-256");
  EVP_PKEY* other = EVP_EC_gen("P-256");
  EVP_PKEY* leafKey = EVP_EC_gen("P-256");
  // Two roots named "Root", one for each key; a leaf of each.
  const Cert root1 = issue("Root", k1, nullptr, nullptr, true);
  const Cert root2 = issue("Root", k2, nullptr, nullptr, true);
  const Cert leaf1 = issue("leaf", leafKey, &root1, "Root", false);
  const Cert leaf2 = issue("leaf", leafKey, &root2, "Root", false);
  // "Root" with key k1 cross-signed by "Other", which is not trusted.
  const Cert otherRoot = issue("Other", other, nullptr, nullptr, true);
  const Cert cross = issue("Root", k1, &otherRoot, "Other", true);
  // An intermediate authority under root1, and a leaf under it.
  const Cert inter = issue("Inter", k2, &root1, "Root", true);
  const Cert leafOfInter = issue("leaf", leafKey, &inter, "Inter", false);
  // "Root" with key k1, expired.
  const Cert expired1 = issue("Root", k1, nullptr, nullptr, true, -7200, -3600);

  struct Case {
    const char* name;
    std::vector<std::string> roots;
    const Cert* leaf;
    std::vector<std::string> chain;
    int result;
  } cases[] = {
      {"same subject, the signer listed second", {root1.pem, root2.pem}, &leaf2, {}, X509_V_OK},
      {"same subject, the signer listed first", {root2.pem, root1.pem}, &leaf2, {}, X509_V_OK},
      {"same subject in one bundle", {root1.pem + root2.pem}, &leaf2, {}, X509_V_OK},
      {"cross-signed twin listed first", {cross.pem, root1.pem}, &leaf1, {}, X509_V_OK},
      {"cross-signed root alone", {cross.pem}, &leaf1, {}, X509_V_OK},
      {"an intermediate alone in a bundle", {inter.pem}, &leafOfInter, {}, X509_V_OK},
      {"an intermediate sent, its root trusted", {root2.pem, root1.pem}, &leafOfInter,
       {inter.pem}, X509_V_OK},
      {"an expired root of the name, the signer valid", {expired1.pem, root2.pem}, &leaf2, {},
       X509_V_OK},
      {"the signer expired", {root2.pem, expired1.pem}, &leaf1, {}, X509_V_ERR_CERT_HAS_EXPIRED},
      {"no root of the signer's key", {root2.pem}, &leaf1, {},
       X509_V_ERR_CERT_SIGNATURE_FAILURE},
      {"no root of the name", {otherRoot.pem}, &leaf1, {},
       X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
  };
  for (const auto& c : cases) {
    const int result = verifyResult(c.roots, c.leaf->pem, c.chain);
    EXPECT_EQ(result, c.result) << c.name << ": " << X509_verify_cert_error_string(result);
  }
  for (EVP_PKEY* k : {k1, k2, other, leafKey}) EVP_PKEY_free(k);
}

}  // namespace
}  // namespace net
