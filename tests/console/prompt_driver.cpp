// Asks its one argument as a yes/no question on the standard streams and
// exits with 0 (proceed), 1 (decline), 2 (the prompt failed) or 130 (Ctrl-C),
// as the plugin's driver ends on each.
#include <cstdio>

#include "cli/console/prompt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s QUESTION\n", argv[0]);
    return 64;
  }
  const core::Result<console::Choice> answer = console::Ask(argv[1]);
  if (!answer) return 2;
  switch (*answer) {
    case console::Choice::kProceed:
      return 0;
    case console::Choice::kDecline:
      return 1;
    case console::Choice::kInterrupt:
      return 130;
  }
  return 2;
}
