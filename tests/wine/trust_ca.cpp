// Test helper for runs under Wine: adds the certificate authority in a PEM
// file to the local machine's trusted roots, so that a plugin verifying
// against the Windows certificate store trusts the fake lifecycle API.
// Usage: trust_ca.exe FILE.pem
// windows.h comes first: wincrypt.h needs its types.
#include <windows.h>
// clang-format off
#include <wincrypt.h>
// clang-format on

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_ca FILE.pem\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = pem.find("-----END CERTIFICATE-----");
  if (pem.empty() || end == std::string::npos) {
    std::fprintf(stderr, "trust_ca: %s: no certificate\n", argv[1]);
    return 1;
  }
  const std::string first = pem.substr(0, end + 25);
  DWORD size = 0;
  if (!CryptStringToBinaryA(first.c_str(), static_cast<DWORD>(first.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    std::fprintf(stderr, "trust_ca: cannot decode the certificate (%lu)\n", GetLastError());
    return 1;
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(first.c_str(), static_cast<DWORD>(first.size()), CRYPT_STRING_BASE64HEADER,
                       der.data(), &size, nullptr, nullptr);
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == nullptr) {
    std::fprintf(stderr, "trust_ca: cannot open the Root store (%lu)\n", GetLastError());
    return 1;
  }
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  const DWORD error = GetLastError();
  CertCloseStore(store, 0);
  if (!added) {
    std::fprintf(stderr, "trust_ca: cannot add the certificate (%lu)\n", error);
    return 1;
  }
  return 0;
}
