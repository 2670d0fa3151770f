// Trusted roots into OpenSSL: the certificates of one PEM text added to a
// verification store, each block parsed on its own so that one that does
// not parse loses only itself.
#pragma once

#include <openssl/x509.h>

#include <cstddef>
#include <string_view>

namespace net {

// Adds the certificates of `pem` to `store`; gives how many it holds.
size_t AddRoots(X509_STORE* store, std::string_view pem);

}  // namespace net
