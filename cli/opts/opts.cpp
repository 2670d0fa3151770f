#include "cli/opts/opts.h"

#include <utility>

namespace opts {

core::Status Parse(KOVOCommand& options, const std::vector<std::string>& args,
                   const Settings& settings, std::ostream& out, std::ostream& err) {
  // Parse into a record of our own; its declaration points into it.
  KOVOCommand fresh;
  const std::vector<CommandDecl> commands = fresh.Declare();
  core::Status status = ParseCommandLine(commands, args, settings, out, err);
  if (status.ok()) options = std::move(fresh);
  return status;
}

}  // namespace opts
