#include "cli/net/roots.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "cli/core/quote.h"

namespace net {
namespace {

namespace fs = std::filesystem;

// Bundles of every trusted root in one PEM file.
constexpr const char* kBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7
    "/etc/ssl/cert.pem",                                  // Alpine, macOS
};

// Directories holding certificates in files of their own.
constexpr const char* kDirectories[] = {
    "/etc/ssl/certs",                // SLES, Android, Debian
    "/etc/pki/tls/certs",            // Fedora, RHEL
    "/system/etc/security/cacerts",  // Android
};

enum class Read { ok, missing, unreadable };

// A whole regular file (links followed); a directory counts as missing.
Read readFile(const fs::path& path, std::string& data) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Read::missing;
  if (fs::is_directory(status)) return Read::missing;
  std::ifstream in(path, std::ios::binary);
  if (!in) return Read::unreadable;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.bad() ? Read::unreadable : Read::ok;
}

// A link to a bare name: another entry of the same directory (OpenSSL's hash
// links), whose certificate is read under its own name.
bool sameDirectoryLink(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return false;
  const fs::path target = fs::read_symlink(entry.path(), ec);
  return !ec && target.string().find('/') == std::string::npos;
}

std::vector<std::string> split(const std::string& dirs) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t colon = dirs.find(':', start);
    out.push_back(dirs.substr(start, colon - start));
    if (colon == std::string::npos) return out;
    start = colon + 1;
  }
}

std::string realPath(const fs::path& path) {
  std::error_code ec;
  const fs::path c = fs::canonical(path, ec);
  return ec ? path.string() : c.string();
}

}  // namespace

std::vector<std::string_view> CertificateBlocks(std::string_view text) {
  static constexpr std::string_view kBegin = "-----BEGIN ";
  static constexpr std::string_view kDashes = "-----";
  std::vector<std::string_view> blocks;
  size_t at = 0;
  while (at < text.size()) {
    // A BEGIN line starts the text or a line.
    size_t begin = text.find(kBegin, at);
    if (begin == std::string_view::npos) break;
    at = begin + 1;
    if (begin > 0 && text[begin - 1] != '\n') continue;
    const size_t typeStart = begin + kBegin.size();
    const size_t lineEnd = std::min(text.find('\n', typeStart), text.size());
    std::string_view line = text.substr(typeStart, lineEnd - typeStart);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (line.size() <= kDashes.size() || line.substr(line.size() - kDashes.size()) != kDashes) {
      continue;
    }
    const std::string_view type = line.substr(0, line.size() - kDashes.size());
    if (type != "CERTIFICATE" && type != "TRUSTED CERTIFICATE") continue;
    const std::string end = "\n-----END " + std::string(type) + "-----";
    const size_t endAt = text.find(end, lineEnd);
    if (endAt == std::string_view::npos) break;
    const size_t blockEnd = endAt + end.size();
    const std::string_view body = text.substr(lineEnd, endAt - lineEnd);
    // Headers ("Proc-Type: …") are for encrypted keys, never for roots.
    if (body.find(':') == std::string_view::npos) {
      blocks.push_back(text.substr(begin, blockEnd - begin));
    }
    at = blockEnd;
  }
  return blocks;
}

core::Result<size_t> ReadRoots(const std::string& file, const std::string& dirs,
                               const RootSink& add, const std::string& prefix) {
  std::vector<std::string> bundles;
  if (!file.empty()) {
    bundles.push_back(file);
  } else {
    for (const char* b : kBundles) bundles.push_back(prefix + b);
  }
  std::vector<std::string> directories;
  if (!dirs.empty()) {
    directories = split(dirs);
  } else {
    for (const char* d : kDirectories) directories.push_back(prefix + d);
  }

  size_t count = 0;
  std::string data;
  Read fileRead = Read::missing;
  std::string bundleTaken;
  for (const auto& bundle : bundles) {
    const Read r = readFile(bundle, data);
    if (r == Read::ok || fileRead == Read::missing) fileRead = r;
    if (r != Read::ok) continue;
    if (const size_t n = add(data); n > 0) {
      count += n;
      bundleTaken = realPath(bundle);
      break;
    }
  }
  bool anyDirectory = false;
  for (const auto& dir : directories) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) continue;
    anyDirectory = true;
    std::vector<fs::directory_entry> entries;
    for (; !ec && it != end; it.increment(ec)) {
      if (!sameDirectoryLink(*it)) entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
      // The bundle already read, often kept in the same directory.
      if (!bundleTaken.empty() && entry.path().filename() == fs::path(bundleTaken).filename() &&
          realPath(entry.path()) == bundleTaken) {
        continue;
      }
      if (readFile(entry.path(), data) == Read::ok) count += add(data);
    }
  }
  if (count > 0) return count;

  if (file.empty() && dirs.empty()) {
    return core::Fail(
        "no trusted root certificates found on this system (looked for a certificate bundle such "
        "as /etc/ssl/certs/ca-certificates.crt and a certificate directory such as "
        "/etc/ssl/certs); set SSL_CERT_FILE or SSL_CERT_DIR");
  }
  std::string problems;
  if (!file.empty()) {
    problems = "SSL_CERT_FILE " + core::Quote(file) +
               (fileRead == Read::missing      ? " names no file"
                : fileRead == Read::unreadable ? " cannot be read"
                                               : " holds no certificate");
  }
  if (!dirs.empty()) {
    if (!problems.empty()) problems += "; ";
    problems += "SSL_CERT_DIR " + core::Quote(dirs) +
                (anyDirectory ? " holds no certificate" : " names no directory");
  }
  if (file.empty() || dirs.empty()) {
    problems += std::string("; and no trusted root certificates found in the system's ") +
                (file.empty() ? "bundles" : "certificate directories");
  }
  return core::Fail(problems);
}

}  // namespace net
