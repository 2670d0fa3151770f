// Program entry: prepares the console, then starts the plugin under the
// host CLI (which reads the process's settings once, run_settings.h).
#include "cli/cf_runner.h"
#include "cli/console/terminal.h"

int main(int argc, char** argv) {
  console::PrepareConsole();
  return shell::runner.Run(console::Arguments(argc, argv));
}
