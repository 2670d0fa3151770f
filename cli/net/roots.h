// Where this system keeps its trusted root certificates, looked up in the
// places the major Linux distributions, Android and macOS use: a directory of
// OpenSSL hash links is preferred, since OpenSSL then reads only the
// certificates a chain needs; otherwise the first bundle file found.
#pragma once

#include <string>

#include "cli/core/result.h"

namespace net {

struct RootLocation {
  std::string file;  // a PEM bundle, or ""
  std::string dir;   // a hashed directory, or ""
};

// Checks the locations that replace the system's roots (SSL_CERT_FILE, and
// SSL_CERT_DIR: directories separated by ":"; "" for an unset one) and gives
// the usable ones. One usable location is enough, as for Go; when none of
// the given ones is, the failure names each variable and its value rather
// than leaving every certificate unverified. Nothing given: nothing given back.
core::Result<RootLocation> CheckRootSettings(const std::string& file, const std::string& dirs);

// Looks under `prefix` (the file system's root when empty; tests pass a
// temporary tree). Fails, naming the places looked at, when none holds roots.
core::Result<RootLocation> FindSystemRoots(const std::string& prefix = "");

}  // namespace net
