// Where this system keeps its trusted root certificates, read as Go reads
// them on Linux: the first readable bundle of the known list plus every file
// of every certificate directory, blocks that do not parse passed over.
// SSL_CERT_FILE replaces the bundle list, SSL_CERT_DIR (directories separated
// by ":") the directory list. Only regular files of at most kMaxRootFile bytes
// are read (links followed), in blocks: a FIFO, a device (/dev/zero linked
// into a directory) or a larger file is passed over, so the reading neither
// waits nor grows without bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"

namespace net {

// Largest file read for roots: far beyond any system's bundle (Debian's holds
// some 150 roots in about 0.2 MiB), room for 100,000 roots in one file.
inline constexpr size_t kMaxRootFile = size_t{256} << 20;

// The PEM blocks of `text` that may hold a root (CERTIFICATE and TRUSTED
// CERTIFICATE, without headers), each from its BEGIN line to its END line.
std::vector<std::string_view> CertificateBlocks(std::string_view text);

// Takes the bytes of one file and gives how many certificates it took.
using RootSink = std::function<size_t(std::string_view data)>;

// Reads the roots into `add`: the first bundle of the list (`file`, else the
// system's) that gives a certificate (an empty one is passed over), then
// every file of each directory (`dirs`, else the system's), links to another
// name in the same directory left out. Gives the number of certificates, or
// a failure naming the places when none at all was found. `prefix` is put
// before the system's places (tests pass a temporary tree).
core::Result<size_t> ReadRoots(const std::string& file, const std::string& dirs,
                               const RootSink& add, const std::string& prefix = "");

}  // namespace net
