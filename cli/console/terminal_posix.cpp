// POSIX implementation of the terminal seam (termios and ioctl).

#ifdef __APPLE__
#include <crt_externs.h>
#endif
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "cli/console/terminal.h"
#include "cli/core/system_error.h"

namespace console {

namespace {

std::string ErrorText(const char* what, int error) {
  return std::string(what) + ": " + core::ErrnoMessage(error);
}

// State of the one raw-mode terminal; read by the signal handler, so kept
// in plain storage.
constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof(kRestoreSignals) / sizeof(kRestoreSignals[0]);
struct termios saved_settings;
int raw_fd = -1;
volatile sig_atomic_t raw_active = 0;
struct sigaction previous_actions[kSignalCount];
bool handler_installed[kSignalCount];

// Puts the terminal back, then lets the signal take its former course.
void RestoreAndResignal(int signal_number) {
  if (raw_active) {
    tcsetattr(raw_fd, TCSANOW, &saved_settings);
    raw_active = 0;
  }
  for (int i = 0; i < kSignalCount; ++i) {
    if (kRestoreSignals[i] == signal_number)
      sigaction(signal_number, &previous_actions[i], nullptr);
  }
  raise(signal_number);
}

void InstallHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    handler_installed[i] = false;
    struct sigaction action {};
    action.sa_handler = RestoreAndResignal;
    sigemptyset(&action.sa_mask);
    if (sigaction(kRestoreSignals[i], nullptr, &previous_actions[i]) != 0) continue;
    // A signal the process ignores cannot end it: nothing to restore then.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    if (sigaction(kRestoreSignals[i], &action, nullptr) == 0) handler_installed[i] = true;
  }
}

void RemoveHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (handler_installed[i]) sigaction(kRestoreSignals[i], &previous_actions[i], nullptr);
    handler_installed[i] = false;
  }
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool IsCygwinTerminal(int) { return false; }

core::Result<int> TerminalWidth(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return core::Fail(ErrorText("terminal size", errno));
  return static_cast<int>(size.ws_col);
}

int OutputWidth() {
  const core::Result<int> width = TerminalWidth(kStdout);
  return width.ok() && *width > 0 ? *width : 80;
}

std::string ProgramPath() {
#ifdef __APPLE__
  char** argv = *_NSGetArgv();
  const char* name = argv != nullptr ? argv[0] : nullptr;
#else
  const char* name = program_invocation_name;
#endif
  return name != nullptr ? name : "";
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsole() {
  // A reader that went away (cf kovo ls db | head -1) makes a write fail
  // instead of ending the process; the output stream tells it from other
  // failures (output.h).
  signal(SIGPIPE, SIG_IGN);
  // Were standard output closed, the host connection could take its number
  // and receive the report. A pipe's read end refuses writes (EBADF); with
  // its write end closed it gives the end of input.
  for (const int fd : {kStdin, kStdout, kStderr}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int ends[2];
    if (pipe(ends) != 0) return;
    if (ends[0] != fd) {
      dup2(ends[0], fd);
      close(ends[0]);
    }
    if (ends[1] != fd) close(ends[1]);
  }
}

core::Result<int> ReadByte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return static_cast<int>(byte);
    if (n == 0) return -1;
    if (errno != EINTR) return core::Fail(ErrorText("read", errno));
  }
}

void WriteText(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

WriteOutcome WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return WriteOutcome{false, true, ""};
    if (n <= 0)
      return WriteOutcome{false, false, n < 0 ? core::ErrnoText(errno) : "nothing written"};
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

core::Result<std::unique_ptr<RawMode>> RawMode::Enter(int fd) {
  if (raw_active) return core::Fail("the terminal is already in raw mode");
  struct termios settings {};
  if (tcgetattr(fd, &settings) != 0) return core::Fail(ErrorText("tcgetattr", errno));
  saved_settings = settings;
  raw_fd = fd;
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  // Handlers first, so a signal arriving right after the switch still
  // restores the terminal.
  raw_active = 1;
  InstallHandlers();
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    const int error = errno;
    raw_active = 0;
    RemoveHandlers();
    return core::Fail(ErrorText("tcsetattr", error));
  }
  return std::unique_ptr<RawMode>(new RawMode());
}

RawMode::~RawMode() { Restore(); }

void RawMode::Restore() {
  if (!active_) return;
  active_ = false;
  if (raw_active) tcsetattr(raw_fd, TCSANOW, &saved_settings);
  raw_active = 0;
  RemoveHandlers();
}

}  // namespace console
