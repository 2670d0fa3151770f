#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/net/root_store.h"
#include "cli/net/roots.h"

namespace net {
namespace {

// One root not yet parsed: its subject and its DER bytes.
struct Root {
  X509_NAME* subject = nullptr;
  std::string der;
  bool trusted = false;  // a TRUSTED CERTIFICATE: OpenSSL's trust settings follow
  bool added = false;
};

struct Roots {
  std::vector<Root> roots;
  std::unordered_set<std::string> seen;  // DER bytes: the same root in a bundle and a directory
  ~Roots() {
    for (Root& r : roots) X509_NAME_free(r.subject);
  }
};

// Steps over one DER element at `p`: its tag, and where it ends. False when
// it does not fit before `end`.
bool element(const unsigned char*& p, const unsigned char* end, unsigned char& tag,
             const unsigned char*& content, const unsigned char*& next) {
  if (end - p < 2) return false;
  tag = p[0];
  size_t length = p[1];
  const unsigned char* q = p + 2;
  if (length & 0x80) {
    const size_t bytes = length & 0x7f;
    if (bytes == 0 || bytes > 4 || static_cast<size_t>(end - q) < bytes) return false;
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = length << 8 | *q++;
  }
  if (static_cast<size_t>(end - q) < length) return false;
  content = q;
  next = q + length;
  return true;
}

// The subject of a certificate's DER bytes, or null.
X509_NAME* subjectOf(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* end = p + der.size();
  unsigned char tag = 0;
  const unsigned char *content = nullptr, *next = nullptr;
  // Certificate, then its to-be-signed part.
  if (!element(p, end, tag, content, next) || tag != 0x30) return nullptr;
  p = content;
  end = next;
  if (!element(p, end, tag, content, next) || tag != 0x30) return nullptr;
  p = content;
  end = next;
  // [0] version (optional), serial number, signature algorithm, issuer, validity, subject.
  const unsigned char expected[] = {0x02, 0x30, 0x30, 0x30};
  if (!element(p, end, tag, content, next)) return nullptr;
  if (tag == 0xa0) {
    p = next;
    if (!element(p, end, tag, content, next)) return nullptr;
  }
  for (unsigned char want : expected) {
    if (tag != want) return nullptr;
    p = next;
    if (!element(p, end, tag, content, next)) return nullptr;
  }
  if (tag != 0x30) return nullptr;
  const unsigned char* name = p;
  return d2i_X509_NAME(nullptr, &name, next - p);
}

// The DER bytes of a PEM block's base64 body, or "".
std::string derOf(std::string_view block) {
  const size_t start = block.find('\n');
  const size_t stop = block.rfind("\n-----END ");
  if (start == std::string_view::npos || stop == std::string_view::npos || stop < start) return "";
  std::string base64;
  for (char c : block.substr(start, stop - start)) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64 += c;
  }
  if (base64.empty() || base64.size() % 4 != 0) return "";
  std::string der(base64.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()),
                                static_cast<int>(base64.size()));
  if (n < 0) return "";
  size_t padding = 0;
  while (padding < 2 && base64[base64.size() - 1 - padding] == '=') ++padding;
  der.resize(static_cast<size_t>(n) - padding);
  return der;
}

// A chain asks for the certificates named `name`: the roots of that subject
// are parsed, added to the store, and one of them handed back.
int bySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
              X509_OBJECT* found) {
  auto* index = static_cast<Roots*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  if (type != X509_LU_X509 || index == nullptr || store == nullptr) return 0;
  for (Root& r : index->roots) {
    if (r.added || X509_NAME_cmp(r.subject, name) != 0) continue;
    r.added = true;
    const auto* p = reinterpret_cast<const unsigned char*>(r.der.data());
    const long size = static_cast<long>(r.der.size());
    X509* cert = r.trusted ? d2i_X509_AUX(nullptr, &p, size) : d2i_X509(nullptr, &p, size);
    if (cert == nullptr) continue;
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  ERR_clear_error();
  if (!X509_STORE_lock(store)) return 0;
  X509_OBJECT* held =
      X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509* cert = held == nullptr ? nullptr : X509_OBJECT_get0_X509(held);
  // The caller takes its own reference to what is handed back.
  const int ok = cert != nullptr && X509_OBJECT_set1_X509(found, cert);
  if (ok) X509_free(cert);
  X509_STORE_unlock(store);
  return ok;
}

// Whether `cert` is valid at the time the chain is checked.
bool validNow(X509_STORE_CTX* ctx, X509* cert) {
  const X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  time_t at = 0;
  time_t* when = nullptr;
  if ((X509_VERIFY_PARAM_get_flags(param) & X509_V_FLAG_USE_CHECK_TIME) != 0) {
    at = X509_VERIFY_PARAM_get_time(param);
    when = &at;
  }
  return X509_cmp_time(X509_get0_notBefore(cert), when) < 0 &&
         X509_cmp_time(X509_get0_notAfter(cert), when) > 0;
}

// The issuer of `x` among the trusted roots, as Go picks it: of every root
// named by x's issuer (roots may share a subject), one whose key signed x,
// valid now if there is one. OpenSSL alone takes the first that matches by
// name and key identifier, whose signature may then fail though another
// root of that name verifies. With no signature matching, the choice is
// OpenSSL's own, so that the failure names the same fault.
int issuerOf(X509** issuer, X509_STORE_CTX* ctx, X509* x) {
  *issuer = nullptr;
  STACK_OF(X509)* candidates = X509_STORE_CTX_get1_certs(ctx, X509_get_issuer_name(x));
  if (candidates == nullptr) {
    ERR_clear_error();
    return 0;
  }
  X509* best = nullptr;
  int bestRank = -1;
  for (int i = 0; i < sk_X509_num(candidates); ++i) {
    X509* candidate = sk_X509_value(candidates, i);
    if (X509_check_issued(candidate, x) != X509_V_OK) continue;
    EVP_PKEY* key = X509_get0_pubkey(candidate);
    const int rank = (key != nullptr && X509_verify(x, key) == 1 ? 2 : 0) +
                     (validNow(ctx, candidate) ? 1 : 0);
    if (rank > bestRank) {
      best = candidate;
      bestRank = rank;
    }
  }
  if (best != nullptr) X509_up_ref(best);
  sk_X509_pop_free(candidates, X509_free);
  ERR_clear_error();
  *issuer = best;
  return best != nullptr ? 1 : 0;
}

int newIndex(X509_LOOKUP* lookup) { return X509_LOOKUP_set_method_data(lookup, new Roots()); }

void freeIndex(X509_LOOKUP* lookup) {
  delete static_cast<Roots*>(X509_LOOKUP_get_method_data(lookup));
  X509_LOOKUP_set_method_data(lookup, nullptr);
}

X509_LOOKUP_METHOD* lazyRoots() {
  static X509_LOOKUP_METHOD* const method = [] {
    X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("kovo trusted roots");
    X509_LOOKUP_meth_set_new_item(m, newIndex);
    X509_LOOKUP_meth_set_free(m, freeIndex);
    X509_LOOKUP_meth_set_get_by_subject(m, bySubject);
    return m;
  }();
  return method;
}

}  // namespace

size_t AddRoots(X509_STORE* store, std::string_view pem) {
  // Every root is an anchor, whether self-signed or not (an intermediate
  // authority alone in a bundle, a cross-signed root), as Go takes them.
  X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
  X509_STORE_set_get_issuer(store, issuerOf);
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, lazyRoots());
  auto* index =
      lookup == nullptr ? nullptr : static_cast<Roots*>(X509_LOOKUP_get_method_data(lookup));
  if (index == nullptr) return 0;
  size_t added = 0;
  for (std::string_view block : CertificateBlocks(pem)) {
    Root r;
    r.der = derOf(block);
    if (!r.der.empty() && index->seen.count(r.der) > 0) {
      ++added;
      continue;
    }
    r.subject = r.der.empty() ? nullptr : subjectOf(r.der);
    if (r.subject == nullptr) continue;
    r.trusted = block.find("TRUSTED") < block.find('\n');
    index->seen.insert(r.der);
    index->roots.push_back(std::move(r));
    r.subject = nullptr;
    ++added;
  }
  ERR_clear_error();
  return added;
}

}  // namespace net
