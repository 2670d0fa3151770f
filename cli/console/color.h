// The colour switch of the reports. It is settled once when the program
// starts, before anything is printed, from CF_COLOR, NO_COLOR, TERM and the
// kind of standard output; reports only read it afterwards.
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

// Reads the environment and standard output and stores the decision.
// The entry point calls it once, after PrepareConsole.
void SettleColor();

// The stored decision (off until settled).
bool ColorOn();

// Stores a decision directly; SettleColor uses it, and so do tests.
void SetColor(bool on);

}  // namespace console
