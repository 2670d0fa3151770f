// The platform seam of the console layer: what standard streams are, the
// terminal's width, raw input for the prompt, byte-level reads and writes,
// and the Windows console preparation. One implementation per platform
// (terminal_posix.cpp, terminal_windows.cpp); the rest of the code is
// platform-neutral.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"

namespace console {

inline constexpr int kStdin = 0;
inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// The descriptor is an interactive terminal (a console on Windows).
bool IsTerminal(int fd);

// The descriptor is a Cygwin or MSYS pseudo-terminal (always false on
// POSIX systems, where those are ordinary terminals).
bool IsCygwinTerminal(int fd);

// Column count of the terminal on fd; fails when fd is no terminal or its
// size cannot be read.
core::Result<int> TerminalWidth(int fd);

// Column count of standard output for laying out help texts: 80 when it is
// not a terminal or reports no width.
int OutputWidth();

// The path the program was started with (argv[0]), "" when unknown; the
// parser shows it as the program name in help texts.
std::string ProgramPath();

// The program's arguments, argv[0] first, as UTF-8 text: argv as given on
// POSIX systems; on Windows read again from the UTF-16 command line (argv
// holds the ANSI code page's version, which loses what it cannot write).
std::vector<std::string> Arguments(int argc, char** argv);

// On Windows, puts the standard streams in binary mode (no line-end
// translation) and adds processed output and virtual-terminal processing to
// the standard output console's mode so SGR sequences show as colours;
// failures are ignored. Text written to a console (WriteText, WriteAll and
// std::cerr) goes in as UTF-16, so that it shows as written whatever the
// console's code page; pipes and files get the UTF-8 bytes. Elsewhere, makes a write to a pipe
// whose reader went away fail instead of ending the process, and holds a closed standard descriptor
// with a pipe end that refuses writes (outputs) or gives the end of input
// (standard input), so that no file or socket opened later takes its number.
// Called once at start.
void PrepareConsole();

// Next byte from fd: 0-255, or -1 at the end of input. Interrupted reads
// are retried. On Windows a console read that comes back empty is Ctrl-C
// (0x03): consoles report the key that way when they do not pass it on.
core::Result<int> ReadByte(int fd);

// Writes all of text to fd; failures are ignored.
void WriteText(int fd, std::string_view text);

// What became of writing all of a text to an output.
struct WriteOutcome {
  bool written = true;
  // The reader of a pipe went away (EPIPE; on Windows a closed pipe).
  bool readerGone = false;
  // Otherwise the system's reason, such as "no space left on device".
  std::string reason;
};
// Writes all of text to fd, retrying interrupted and partial writes.
WriteOutcome WriteAll(int fd, std::string_view text);

// A terminal in raw mode (no echo, no line buffering, no signal keys, no
// output processing) for as long as the object lives. The previous settings
// come back on Restore, on destruction, and when the process is ended by a
// termination signal in between. One at a time.
class RawMode {
 public:
  static core::Result<std::unique_ptr<RawMode>> Enter(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  void Restore();

 private:
  RawMode() = default;
  bool active_ = true;
};

}  // namespace console
