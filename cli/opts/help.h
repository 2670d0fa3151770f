// The help text of a command line: usage line, help options, the chosen
// command's options and, at the top level, the available commands, with
// descriptions aligned in one column and wrapped to the console width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/opts/declaration.h"

namespace opts {

// The help text for `chosen` (nullptr for the top level), ending with a
// line feed. `columns` is the console width; 0 or less counts as 80.
std::string HelpText(const std::vector<CommandDecl>& commands, const CommandDecl* chosen,
                     std::string_view program, int columns);

// Breaks `text` into lines of at most `width` bytes (at least 10) at spaces;
// a word longer than that is cut one byte short and ends with "-". Every line
// after the first starts with `indent`.
std::string WrapText(std::string_view text, std::size_t width, std::string_view indent);

}  // namespace opts
