// POSIX part of the trace file: directory creation and opening.
#ifndef _WIN32

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "cli/console/trace.h"

namespace console {

namespace {

// "op path: reason", the reason in lower case as this platform's tools
// print it.
core::Error PathError(const char* op, const std::string& path, int error) {
  std::string reason = strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = reason[0] - 'A' + 'a';
  return core::Fail(std::string(op) + " " + path + ": " + reason);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates dir and every missing parent.
core::Status MakeDirectories(const std::string& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return PathError("mkdir", dir, ENOTDIR);
  }
  std::size_t end = dir.size();
  while (end > 0 && dir[end - 1] == '/') --end;
  std::size_t parent_end = dir.rfind('/', end == 0 ? 0 : end - 1);
  if (parent_end != std::string::npos) {
    while (parent_end > 0 && dir[parent_end - 1] == '/') --parent_end;
    if (parent_end > 0) {
      core::Status parent = MakeDirectories(dir.substr(0, parent_end));
      if (!parent) return parent;
    }
  }
  if (mkdir(dir.c_str(), 0777) != 0) {
    const int error = errno;
    // Made meanwhile by someone else, or "dir" ends in "." or "..".
    if (IsDirectory(dir)) return {};
    return PathError("mkdir", dir, error);
  }
  return {};
}

}  // namespace

core::Result<int> OpenTraceFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    core::Status made = MakeDirectories(dir);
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

#endif  // _WIN32
