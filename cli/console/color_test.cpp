#include "cli/console/color.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(DecideColorTest, BothSwitchesMustBeOn) {
  const struct {
    const char* cf_color;
    const char* no_color;
    const char* term;
    bool console;
    bool sequences;
    bool color;
  } cases[] = {
      // A terminal: on unless a variable turns it off.
      {"", "", "xterm", true, true, true},
      {"true", "", "xterm", true, true, true},
      {"false", "", "xterm", true, true, false},
      {"", "1", "xterm", true, true, false},
      {"true", "1", "xterm", true, true, false},
      {"", "", "dumb", true, true, false},
      {"", "", "Dumb", true, true, true},
      {"TRUE", "", "", true, true, true},
      {"False", "", "", true, true, true},
      // A file or a pipe: never, whatever CF_COLOR says.
      {"", "", "xterm", false, false, false},
      {"true", "", "xterm", false, false, false},
      {"TRUE", "", "", false, false, false},
      // A Cygwin or MSYS pseudo-terminal needs CF_COLOR "true".
      {"", "", "xterm", false, true, false},
      {"true", "", "xterm", false, true, true},
      {"true", "", "dumb", false, true, false},
  };
  for (const auto& c : cases) {
    ColorFacts facts{c.cf_color, c.no_color, c.term, c.console, c.sequences};
    EXPECT_EQ(DecideColor(facts), c.color)
        << "CF_COLOR=" << c.cf_color << " NO_COLOR=" << c.no_color << " TERM=" << c.term
        << " console=" << c.console << " sequences=" << c.sequences;
  }
}

}  // namespace
}  // namespace console
