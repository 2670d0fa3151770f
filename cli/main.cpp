// Program entry: prepares the console, settles the colour switch of the
// reports, then starts the plugin under the host CLI.
#include <csignal>
#include <string>
#include <vector>

#include "cli/cf_runner.h"
#include "cli/console/color.h"
#include "cli/console/terminal.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that went away (cf kovo ls db | head -1) makes a write fail
  // instead of ending the process; failed writes of reports are ignored.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  console::PrepareConsole();
  console::SettleColor();
  return shell::runner.Run(std::vector<std::string>(argv, argv + argc));
}
