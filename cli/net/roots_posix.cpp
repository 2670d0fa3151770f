#include "cli/net/roots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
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

enum class Read { ok, missing, unreadable, notRegular, tooLarge };

// Reads an open file into data in blocks, up to kMaxRootFile bytes.
Read readOpen(int fd, size_t expected, std::string& data) {
  data.clear();
  data.resize(std::min(expected + 1, kMaxRootFile + 1));
  size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got > kMaxRootFile) return Read::tooLarge;
      data.resize(std::min(std::max(got * 2, size_t{64 * 1024}), kMaxRootFile + 1));
    }
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::unreadable;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kMaxRootFile) return Read::tooLarge;
  data.resize(got);
  return Read::ok;
}

// A whole regular file (links followed), of at most kMaxRootFile bytes. A
// directory counts as missing; anything else that is not a regular file (a
// FIFO, a device such as /dev/zero, a socket) is never read: opened without
// waiting for a writer and left at once.
Read readFile(const fs::path& path, std::string& data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const bool gone = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    return gone ? Read::missing : Read::unreadable;
  }
  struct stat st {};
  Read r = Read::unreadable;
  if (::fstat(fd, &st) != 0) {
    r = Read::unreadable;
  } else if (S_ISDIR(st.st_mode)) {
    r = Read::missing;
  } else if (!S_ISREG(st.st_mode)) {
    r = Read::notRegular;
  } else if (static_cast<uintmax_t>(st.st_size) > kMaxRootFile) {
    r = Read::tooLarge;
  } else {
    r = readOpen(fd, static_cast<size_t>(st.st_size), data);
  }
  ::close(fd);
  if (r != Read::ok) data.clear();
  return r;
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

namespace {

// The places to read: the bundles to try in turn and the directories.
struct Places {
  std::vector<std::string> bundles;
  std::vector<std::string> directories;
};

Places places(const std::string& file, const std::string& dirs, const std::string& prefix) {
  Places p;
  if (!file.empty()) {
    p.bundles.push_back(file);
  } else {
    for (const char* b : kBundles) p.bundles.push_back(prefix + b);
  }
  if (!dirs.empty()) {
    p.directories = split(dirs);
  } else {
    for (const char* d : kDirectories) p.directories.push_back(prefix + d);
  }
  return p;
}

// What the reading found, for the failure when nothing was.
struct Found {
  size_t count = 0;
  Read bundleRead = Read::missing;  // of the first bundle that exists, or the one taken
  std::string bundleTaken;          // its real path
  bool anyDirectory = false;
};

// The first bundle that gives a certificate.
void readBundle(const std::vector<std::string>& bundles, const RootSink& add, Found& found) {
  std::string data;
  for (const auto& bundle : bundles) {
    const Read r = readFile(bundle, data);
    if (r == Read::ok || found.bundleRead == Read::missing) found.bundleRead = r;
    if (r != Read::ok) continue;
    if (const size_t n = add(data); n > 0) {
      found.count += n;
      found.bundleTaken = realPath(bundle);
      return;
    }
  }
}

// Every file of one directory in name order, but links to another name of
// it and the bundle already read (often kept in the same directory).
void readDirectory(const std::string& dir, const RootSink& add, Found& found) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return;
  found.anyDirectory = true;
  std::vector<fs::directory_entry> entries;
  for (; !ec && it != end; it.increment(ec)) {
    if (!sameDirectoryLink(*it)) entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end());
  const fs::path taken = found.bundleTaken;
  std::string data;
  for (const auto& entry : entries) {
    if (!taken.empty() && entry.path().filename() == taken.filename() &&
        realPath(entry.path()) == found.bundleTaken) {
      continue;
    }
    if (readFile(entry.path(), data) == Read::ok) found.count += add(data);
  }
}

std::string fileProblem(Read r) {
  switch (r) {
    case Read::missing:
      return " names no file";
    case Read::unreadable:
      return " cannot be read";
    case Read::notRegular:
      return " is not a regular file";
    case Read::tooLarge:
      return " is larger than " + std::to_string(kMaxRootFile >> 20) + " MiB";
    case Read::ok:
      break;
  }
  return " holds no certificate";
}

// The failure when no certificate at all was found, naming the places.
core::Error nothingFound(const std::string& file, const std::string& dirs, const Found& found) {
  if (file.empty() && dirs.empty()) {
    return core::Fail(
        "no trusted root certificates found on this system (looked for a certificate bundle such "
        "as /etc/ssl/certs/ca-certificates.crt and a certificate directory such as "
        "/etc/ssl/certs); set SSL_CERT_FILE or SSL_CERT_DIR");
  }
  std::string problems;
  if (!file.empty()) {
    problems = "SSL_CERT_FILE " + core::Quote(file) + fileProblem(found.bundleRead);
  }
  if (!dirs.empty()) {
    if (!problems.empty()) problems += "; ";
    problems += "SSL_CERT_DIR " + core::Quote(dirs) +
                (found.anyDirectory ? " holds no certificate" : " names no directory");
  }
  if (file.empty() || dirs.empty()) {
    problems += std::string("; and no trusted root certificates found in the system's ") +
                (file.empty() ? "bundles" : "certificate directories");
  }
  return core::Fail(problems);
}

}  // namespace

core::Result<size_t> ReadRoots(const std::string& file, const std::string& dirs,
                               const RootSink& add, const std::string& prefix) {
  const Places p = places(file, dirs, prefix);
  Found found;
  readBundle(p.bundles, add, found);
  for (const auto& dir : p.directories) readDirectory(dir, add, found);
  if (found.count > 0) return found.count;
  return nothingFound(file, dirs, found);
}

}  // namespace net
