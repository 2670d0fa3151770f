// Windows implementation of the terminal seam (console API).

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/console/terminal.h"
#include "cli/core/system_error.h"

namespace console {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

std::string ErrorText(const char* what) {
  return std::string(what) + ": Windows error " + std::to_string(GetLastError());
}

constexpr int kCtrlC = 0x03;

// The one raw-mode console input and its mode before.
HANDLE raw_handle = INVALID_HANDLE_VALUE;
DWORD saved_mode = 0;
bool raw_active = false;

// Restores the console when a console event ends the process.
BOOL WINAPI RestoreOnEvent(DWORD) {
  if (raw_active) SetConsoleMode(raw_handle, saved_mode);
  return FALSE;
}

}  // namespace

bool IsTerminal(int fd) {
  DWORD mode = 0;
  HANDLE handle = HandleOf(fd);
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool IsCygwinTerminal(int fd) {
  // Cygwin and MSYS pseudo-terminals are named pipes called
  // \{cygwin,msys}-XXXXXXXXXXXXXXXX-ptyN-{from,to}-master.
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return false;
  struct {
    FILE_NAME_INFO info;
    WCHAR rest[MAX_PATH];
  } name{};
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, &name, sizeof(name))) return false;
  const std::wstring text(name.info.FileName, name.info.FileNameLength / sizeof(WCHAR));
  const bool prefix = text.rfind(L"\\cygwin-", 0) == 0 || text.rfind(L"\\msys-", 0) == 0;
  return prefix && text.find(L"-pty") != std::wstring::npos &&
         text.find(L"-master") != std::wstring::npos;
}

core::Result<int> TerminalWidth(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(HandleOf(fd), &info))
    return core::Fail(ErrorText("console size"));
  return static_cast<int>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::string ProgramPath() { return (__argv != nullptr && __argv[0] != nullptr) ? __argv[0] : ""; }

int OutputWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(HandleOf(kStdout), &info)) return 80;
  const int width = info.dwMaximumWindowSize.X;
  return width > 0 ? width : 80;
}

void PrepareConsole() {
  // Bytes pass unchanged: "\n" stays one byte in pipes and files, as
  // elsewhere, and input is not cut at Ctrl-Z.
  for (int fd : {kStdin, kStdout, kStderr}) _setmode(fd, _O_BINARY);
  HANDLE handle = HandleOf(kStdout);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return;
  SetConsoleMode(handle, mode | 0x0001 | 0x0004);
}

core::Result<int> ReadByte(int fd) {
  unsigned char byte = 0;
  const int n = _read(fd, &byte, 1);
  if (n == 1) return static_cast<int>(byte);
  // A console has no end of input: a read that comes back empty was cut
  // short by Ctrl-C (how a console reports it when it does not hand the key
  // over as a character), so it is given as that key.
  if (n == 0 && IsTerminal(fd)) return kCtrlC;
  if (n == 0) return -1;
  return core::Fail("read failed");
}

void WriteText(int fd, std::string_view text) {
  while (!text.empty()) {
    const int n = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

WriteOutcome WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const unsigned chunk = text.size() > (1u << 30) ? 1u << 30 : static_cast<unsigned>(text.size());
    const int n = _write(fd, text.data(), chunk);
    // A pipe whose reader closed it: the runtime gives EPIPE, or EINVAL for
    // the system's "pipe is being closed" or "no process on the other end",
    // which the last error still tells.
    if (n < 0) {
      const DWORD error = GetLastError();
      if (errno == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
          error == ERROR_PIPE_NOT_CONNECTED) {
        return WriteOutcome{false, true, ""};
      }
    }
    if (n <= 0) {
      return WriteOutcome{false, false, n < 0 ? core::ErrnoText(errno) : "nothing written"};
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

core::Result<std::unique_ptr<RawMode>> RawMode::Enter(int fd) {
  if (raw_active) return core::Fail("the console is already in raw mode");
  HANDLE handle = HandleOf(fd);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return core::Fail(ErrorText("GetConsoleMode"));
  const DWORD raw =
      (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT)) |
      ENABLE_VIRTUAL_TERMINAL_INPUT;
  raw_handle = handle;
  saved_mode = mode;
  raw_active = true;
  SetConsoleCtrlHandler(RestoreOnEvent, TRUE);
  if (!SetConsoleMode(handle, raw)) {
    raw_active = false;
    SetConsoleCtrlHandler(RestoreOnEvent, FALSE);
    return core::Fail(ErrorText("SetConsoleMode"));
  }
  return std::unique_ptr<RawMode>(new RawMode());
}

RawMode::~RawMode() { Restore(); }

void RawMode::Restore() {
  if (!active_) return;
  active_ = false;
  if (raw_active) SetConsoleMode(raw_handle, saved_mode);
  raw_active = false;
  SetConsoleCtrlHandler(RestoreOnEvent, FALSE);
}

}  // namespace console
