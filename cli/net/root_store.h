// Trusted roots into OpenSSL: the certificates of PEM texts made known to a
// verification store, each block read on its own so that one that does not
// parse loses only itself. As Go's pool does, a certificate is parsed whole
// only when a chain asks for its subject: a system's few hundred roots cost
// a look at their subjects, not a parse each. As in Go's pool, every root is
// a trust anchor (self-signed or not), and of several roots with one subject
// the chain takes one whose key signed the certificate below it.
#pragma once

#include <openssl/x509.h>

#include <cstddef>
#include <string_view>

namespace net {

// Makes the certificates of `pem` known to `store`; gives how many it holds
// (blocks whose subject could be read).
size_t AddRoots(X509_STORE* store, std::string_view pem);

}  // namespace net
