// Program entry: starts the plugin under the host CLI.
#include <string>
#include <vector>

#include "cli/cf_runner.h"

int main(int argc, char** argv) {
  return shell::runner.Run(std::vector<std::string>(argv, argv + argc));
}
