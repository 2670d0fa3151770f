// Trusted root files: any bytes read as a bundle. Each block found is whole
// (from its BEGIN line to its END line) and no more certificates are taken
// than blocks were found.
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/net/root_store.h"
#include "cli/net/roots.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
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
  X509_STORE_free(store);
  return 0;
}
