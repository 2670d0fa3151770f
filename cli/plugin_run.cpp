#include "cli/plugin.h"

namespace shell {

// Interim run operation: answers the uninstall message and refuses every
// invocation until the command dispatch is in place.
int BasicPlugin::Run(rpc::PluginHost& connection, const std::vector<std::string>& args) {
  (void)connection;
  if (!args.empty() && args[0] == "CLI-MESSAGE-UNINSTALL") return 0;
  return 1;
}

}  // namespace shell
