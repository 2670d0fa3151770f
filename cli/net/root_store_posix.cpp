#include <openssl/err.h>
#include <openssl/pem.h>

#include "cli/net/root_store.h"
#include "cli/net/roots.h"

namespace net {
namespace {

// A block asking for a password is never a root: no prompt, no key.
int noPassword(char*, int, int, void*) { return -1; }

}  // namespace

size_t AddRoots(X509_STORE* store, std::string_view pem) {
  size_t added = 0;
  for (std::string_view block : CertificateBlocks(pem)) {
    BIO* bio = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    if (bio == nullptr) break;
    // TRUSTED CERTIFICATE blocks carry OpenSSL's trust settings, kept.
    const bool trusted = block.find("TRUSTED") < block.find('\n');
    X509* cert = trusted ? PEM_read_bio_X509_AUX(bio, nullptr, noPassword, nullptr)
                         : PEM_read_bio_X509(bio, nullptr, noPassword, nullptr);
    BIO_free(bio);
    if (cert == nullptr) continue;
    // A certificate already there (the same root in a bundle and a
    // directory) is accepted as well.
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  // Blocks that did not parse leave their errors behind; later handshakes
  // read the queue.
  ERR_clear_error();
  return added;
}

}  // namespace net
