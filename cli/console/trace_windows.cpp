// Windows part of the trace file: directory creation and opening.

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/console/trace.h"
#include "cli/core/system_error.h"
#include "cli/core/utf16.h"

namespace console {

core::Result<int> OpenTraceFile(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && slash > 0) {
    const std::string dir = path.substr(0, slash);
    std::error_code error;
    const std::u8string name(reinterpret_cast<const char8_t*>(dir.data()), dir.size());
    std::filesystem::create_directories(std::filesystem::path(name), error);
    if (error) return core::Fail("mkdir " + dir + ": " + error.message());
  }
  int fd = -1;
  // By its UTF-16 name: the ANSI code page cannot write every path.
  const std::u16string name = core::utf16::FromUtf8(path);
  const errno_t error = _wsopen_s(&fd, reinterpret_cast<const wchar_t*>(name.c_str()),
                                  _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                  _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (error != 0) return core::Fail("open " + path + ": " + core::ErrnoMessage(error));
  return fd;
}

}  // namespace console
