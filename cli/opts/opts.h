// The plugin's command-line entry: parses the words after the command name
// into a KOVOCommand. Help texts go to `out`, messages to `err`; both end
// the parse with a failure. The record is changed only on success, so that
// nothing half-filled is left to use after a failure.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/core/result.h"
#include "cli/opts/commands.h"
#include "cli/opts/parser.h"

namespace opts {

core::Status Parse(KOVOCommand& options, const std::vector<std::string>& args,
                   const Settings& settings, std::ostream& out, std::ostream& err);

}  // namespace opts
