// Program entry: prepares the console, settles the colour switch of the
// reports, then starts the plugin under the host CLI.
#include "cli/cf_runner.h"
#include "cli/console/color.h"
#include "cli/console/terminal.h"

int main(int argc, char** argv) {
  console::PrepareConsole();
  console::SettleColor();
  return shell::runner.Run(console::Arguments(argc, argv));
}
