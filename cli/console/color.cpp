/*
 * StdoutColorFacts joins the given variables' values with probes of standard output, and
 * DecideColor, which probes nothing itself, reduces them to one yes or no.
 */
#include "cli/console/color.h"

#include <utility>

#include "cli/console/terminal.h"

namespace console {

bool DecideColor(const ColorFacts& facts) {
  bool console_style = facts.stdout_console;
  if (facts.cf_color == "true") console_style = true;
  if (facts.cf_color == "false") console_style = false;

  bool sequences = facts.stdout_sequences;
  // This can only switch sequences off, so CF_COLOR "true" with NO_COLOR "1" gives no colour.
  if (!facts.no_color.empty() || facts.term == "dumb") sequences = false;

  return console_style && sequences;
}

ColorFacts StdoutColorFacts(std::string cf_color, std::string no_color, std::string term) {
  ColorFacts facts;
  facts.cf_color = std::move(cf_color);
  facts.no_color = std::move(no_color);
  facts.term = std::move(term);
  facts.stdout_console = IsTerminal(kStdout);
  facts.stdout_sequences = facts.stdout_console || IsCygwinTerminal(kStdout);
  return facts;
}

}  // namespace console
