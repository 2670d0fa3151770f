// POSIX part of the trace file: directory creation and opening.

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/console/trace.h"
#include "cli/core/system_error.h"

namespace console {

namespace {

// "op path: reason", the reason inside a sentence as this platform's tools
// print it.
core::Error PathError(const char* op, const std::string& path, int error) {
  return core::Fail(std::string(op) + " " + path + ": " + core::ErrnoText(error));
}

bool IsDirectory(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Calls use with the first `end` bytes of path as a C string: the byte at
// `end` is a NUL meanwhile, so no level needs a copy of the path.
template <class Use>
auto WithPrefix(std::string& path, std::size_t end, Use use) {
  const char kept = path[end];
  path[end] = '\0';
  auto result = use(path.c_str());
  path[end] = kept;
  return result;
}

// The end of the parent of the level that ends at `end` (separators after
// the parent's name dropped), or 0 when the level has no parent to make.
std::size_t ParentEnd(const std::string& path, std::size_t end) {
  while (end > 0 && path[end - 1] == '/') --end;
  std::size_t parent_end = path.rfind('/', end == 0 ? 0 : end - 1);
  if (parent_end == std::string::npos) return 0;
  while (parent_end > 0 && path[parent_end - 1] == '/') --parent_end;
  return parent_end;
}

// Creates dir and every missing parent, as Go's os.MkdirAll does: up from
// dir to the first level that exists (a file there fails), then mkdir down
// from there. A loop over level ends, so any depth costs memory in
// proportion to the path and no stack.
core::Status MakeDirectories(std::string dir) {
  std::vector<std::size_t> missing;  // ends of the levels to make, deepest first
  for (std::size_t end = dir.size(); end > 0; end = ParentEnd(dir, end)) {
    struct stat info {};
    if (WithPrefix(dir, end, [&info](const char* level) { return stat(level, &info) == 0; })) {
      if (S_ISDIR(info.st_mode)) break;
      return PathError("mkdir", dir.substr(0, end), ENOTDIR);
    }
    missing.push_back(end);
  }
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    const int error = WithPrefix(dir, *level, [](const char* path) {
      // Made meanwhile by someone else, or the level ends in "." or "..".
      if (mkdir(path, 0777) == 0) return 0;
      const int error = errno;
      return IsDirectory(path) ? 0 : error;
    });
    if (error != 0) return PathError("mkdir", dir.substr(0, *level), error);
  }
  return {};
}

}  // namespace

core::Result<int> OpenTraceFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    core::Status made = MakeDirectories(slash == 0 ? std::string("/") : path.substr(0, slash));
    if (!made) return made.error();
  }
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PathError("open", path, errno);
  return fd;
}

}  // namespace console
