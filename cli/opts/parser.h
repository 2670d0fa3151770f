// The generic command-line parser: reads the words after the program's
// command name against a declaration of subcommands, fills the declared
// fields, applies defaults, and writes its own messages (standard error) and
// help texts (standard output). Options may start with "-", "--" or "/";
// "--" ends option reading.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"
#include "cli/opts/declaration.h"

namespace opts {

struct Settings {
  std::string program_path;  // the path the program was started with
  int columns = 80;          // console width for help texts
};

// The program name shown in help: the part of `path` after its last "/".
std::string ProgramName(std::string_view path);

// Parses `args` into the fields of `commands`. On a help request the help
// text and a blank line go to `out`; on an error its message and a line feed
// go to `err`. Either way a failure is returned (a help request's of the
// kind kHelpRequested), and the fields may be partly filled.
core::Status ParseCommandLine(const std::vector<CommandDecl>& commands,
                              const std::vector<std::string>& args, const Settings& settings,
                              std::ostream& out, std::ostream& err);

// Whether a failure of ParseCommandLine was a help request, not an error.
bool IsHelpRequest(const core::Error& error);

}  // namespace opts
