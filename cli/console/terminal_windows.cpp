// Windows implementation of the terminal seam (console API).

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

#include "cli/console/terminal.h"
#include "cli/console/utf8_carry.h"
#include "cli/core/system_error.h"
#include "cli/core/utf16.h"

namespace console {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

std::string ErrorText(const char* what) {
  return std::string(what) + ": " + core::WindowsErrorCode(GetLastError());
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

// The msvcrt function that -municode programs start with: the arguments as
// the runtime splits the UTF-16 command line (the same rules as for argv).
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob, void* startup);

// The arguments from the UTF-16 command line, nothing when the runtime
// cannot give them.
const std::optional<std::vector<std::string>>& WideArguments() {
  static const std::optional<std::vector<std::string>> arguments =
      []() -> std::optional<std::vector<std::string>> {
    int argc = 0;
    wchar_t** argv = nullptr;
    wchar_t** env = nullptr;
    struct {
      int newmode;
    } startup{0};
    if (__wgetmainargs(&argc, &argv, &env, 0, &startup) < 0 || argv == nullptr) return std::nullopt;
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
      arguments.push_back(core::utf16::ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    return arguments;
  }();
  return arguments;
}

// Console output: the UTF-8 text as UTF-16, through WriteConsoleW, so that
// it shows as written whatever the console's code page (Go writes consoles
// the same way). A sequence cut between writes waits for its end.
Utf8Carry carries[3];

bool WriteConsoleText(HANDLE handle, int fd, std::string_view text, DWORD& error) {
  const std::u16string wide =
      core::utf16::FromUtf8(fd >= 0 && fd < 3 ? std::string_view(carries[fd].Take(text)) : text);
  std::size_t done = 0;
  while (done < wide.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    // A surrogate pair stays in one piece.
    if (done + chunk < wide.size() && wide[done + chunk - 1] >= 0xD800 &&
        wide[done + chunk - 1] < 0xDC00) {
      --chunk;
    }
    DWORD written = 0;
    if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(wide.data() + done), chunk,
                       &written, nullptr) ||
        written == 0) {
      error = GetLastError();
      return false;
    }
    done += written;
  }
  return true;
}

bool IsConsoleOutput(int fd, HANDLE& handle) {
  if (fd != kStdout && fd != kStderr) return false;
  handle = HandleOf(fd);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// std::cerr at a console: each piece through WriteText.
class ConsoleErrorBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    WriteText(kStderr, std::string_view(&byte, 1));
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    WriteText(kStderr, std::string_view(data, static_cast<std::size_t>(size)));
    return size;
  }
};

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

std::string ProgramPath() {
  const auto& wide = WideArguments();
  if (wide && !wide->empty()) return wide->front();
  return (__argv != nullptr && __argv[0] != nullptr) ? __argv[0] : "";
}

std::vector<std::string> Arguments(int argc, char** argv) {
  const auto& wide = WideArguments();
  if (wide) return *wide;
  return std::vector<std::string>(argv, argv + argc);
}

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
  HANDLE error_handle = INVALID_HANDLE_VALUE;
  if (IsConsoleOutput(kStderr, error_handle)) {
    // Never destroyed: the runtime may flush std::cerr after static objects are gone.
    static auto* const error_buffer = new ConsoleErrorBuffer();
    std::cerr.rdbuf(error_buffer);
  }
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
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IsConsoleOutput(fd, handle)) {
    DWORD error = 0;
    WriteConsoleText(handle, fd, text, error);
    return;
  }
  while (!text.empty()) {
    const int n = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

WriteOutcome WriteAll(int fd, std::string_view text) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IsConsoleOutput(fd, handle)) {
    DWORD error = 0;
    if (WriteConsoleText(handle, fd, text, error)) return {};
    return WriteOutcome{false, false, core::WindowsErrorCode(error)};
  }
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
