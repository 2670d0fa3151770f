// Asks its one argument as a yes/no question on the standard streams and
// exits with 0 (proceed), 1 (decline) or 2 (the prompt failed).
#include <cstdio>

#include "cli/console/prompt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s QUESTION\n", argv[0]);
    return 64;
  }
  const core::Result<console::Answer> answer = console::Ask(argv[1]);
  if (!answer) return 2;
  return *answer == console::Answer::kProceed ? 0 : 1;
}
