// The colour switch of the reports, decided once at start-up, before
// anything is printed, from CF_COLOR, NO_COLOR, TERM and the kind of
// standard output; the decision travels down in the report settings.
#pragma once

#include <string>

namespace console {

// What the decision depends on. An unset variable is an empty text.
struct ColorFacts {
  std::string cf_color;
  std::string no_color;
  std::string term;
  // Standard output is a console (a terminal on POSIX systems).
  bool stdout_console = false;
  // Standard output shows escape sequences: a console, or a Cygwin or MSYS
  // pseudo-terminal on Windows.
  bool stdout_sequences = false;
};

// Colour is on only when both the console-style switch (CF_COLOR "true" or
// "false", else whether stdout is a console) and the sequence switch
// (NO_COLOR non-empty or TERM "dumb" turn it off, else whether stdout shows
// sequences) are on. Comparisons are exact and case-sensitive.
bool DecideColor(const ColorFacts& facts);

// The facts of standard output beside the given variables' values.
ColorFacts StdoutColorFacts(std::string cf_color, std::string no_color, std::string term);

}  // namespace console
