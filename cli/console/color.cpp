#include "cli/console/color.h"

#include "cli/console/terminal.h"
#include "cli/core/environment.h"

namespace console {

namespace {

bool color_on = false;

std::string Environment(const char* name) { return core::GetEnv(name).value_or(""); }

}  // namespace

bool DecideColor(const ColorFacts& facts) {
  bool console_style = facts.stdout_console;
  if (facts.cf_color == "true") console_style = true;
  if (facts.cf_color == "false") console_style = false;

  bool sequences = facts.stdout_sequences;
  if (!facts.no_color.empty() || facts.term == "dumb") sequences = false;

  return console_style && sequences;
}

void SettleColor() {
  ColorFacts facts;
  facts.cf_color = Environment("CF_COLOR");
  facts.no_color = Environment("NO_COLOR");
  facts.term = Environment("TERM");
  facts.stdout_console = IsTerminal(kStdout);
  facts.stdout_sequences = facts.stdout_console || IsCygwinTerminal(kStdout);
  SetColor(DecideColor(facts));
}

bool ColorOn() { return color_on; }

void SetColor(bool on) { color_on = on; }

}  // namespace console
