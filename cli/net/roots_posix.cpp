#include "cli/net/roots.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "cli/core/quote.h"

namespace net {
namespace {

// Bundles of every trusted root in one PEM file.
constexpr const char* kBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7
    "/etc/ssl/cert.pem",                                  // Alpine, macOS
};

// Directories holding one certificate per file.
constexpr const char* kDirectories[] = {
    "/etc/ssl/certs",                // SLES, Android, Debian
    "/etc/pki/tls/certs",            // Fedora, RHEL
    "/system/etc/security/cacerts",  // Android
};

// "5ad8a5d6.0": the name OpenSSL looks a certificate up by (subject hash, counter).
bool hashName(const std::string& name) {
  auto dot = name.find('.');
  if (dot != 8 || dot + 1 >= name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool ok =
        i < 8 ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') : i == 8 || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

bool hashedDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!hashName(it->path().filename().string())) continue;
    // A link whose target is gone holds no certificate.
    if (std::filesystem::is_regular_file(it->path(), ec)) return true;
  }
  return false;
}

bool nonEmptyFile(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 &&
         !ec;
}

}  // namespace

core::Result<RootLocation> CheckRootSettings(const std::string& file, const std::string& dirs) {
  RootLocation usable;
  std::string problems;
  if (!file.empty()) {
    std::error_code ec;
    const bool isFile = std::filesystem::is_regular_file(file, ec);
    if (isFile && std::ifstream(file, std::ios::binary)) {
      usable.file = file;
    } else {
      problems =
          "SSL_CERT_FILE " + core::Quote(file) + (isFile ? " cannot be read" : " names no file");
    }
  }
  if (!dirs.empty()) {
    std::string_view rest = dirs;
    bool found = false;
    while (!found) {
      const size_t colon = rest.find(':');
      std::error_code ec;
      found = std::filesystem::is_directory(std::string(rest.substr(0, colon)), ec);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    if (found) {
      usable.dir = dirs;
    } else {
      if (!problems.empty()) problems += "; ";
      problems += "SSL_CERT_DIR " + core::Quote(dirs) + " names no directory";
    }
  }
  // As Go does, one usable location is enough; the others are passed over.
  if (usable.file.empty() && usable.dir.empty() && !problems.empty()) return core::Fail(problems);
  return usable;
}

core::Result<RootLocation> FindSystemRoots(const std::string& prefix) {
  for (const char* dir : kDirectories) {
    if (hashedDirectory(prefix + dir)) return RootLocation{"", prefix + dir};
  }
  for (const char* file : kBundles) {
    if (nonEmptyFile(prefix + file)) return RootLocation{prefix + file, ""};
  }
  return core::Fail(
      "no trusted root certificates found on this system (looked for a certificate bundle such as "
      "/etc/ssl/certs/ca-certificates.crt and a hashed directory such as /etc/ssl/certs); set "
      "SSL_CERT_FILE or SSL_CERT_DIR");
}

}  // namespace net
