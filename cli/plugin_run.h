// The run operation and what it takes from the outside world: the
// uninstall message, the user's context, the TLS setting, the command line,
// one guarded client, and dispatch on the raw subcommand word to a driver.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/drivers.h"
#include "cli/http/guarded_client.h"
#include "cli/rpc/plugin_host.h"

namespace shell {

// What one run takes from the outside world; BasicPlugin::Run passes the
// process's own, tests their fakes.
struct RunEnvironment {
  std::string programPath;  // the path the plugin was started with
  int columns = 80;         // width of standard output for help texts
  // The guarded client of the run: New(allowUnencrypted, skipTLSValidation).
  std::function<std::unique_ptr<http::HTTPClient>(bool, bool)> newHTTP;
  DriverIO io;
};

// Gives the exit status.
int RunPlugin(rpc::PluginHost& connection, const std::vector<std::string>& args,
              const RunEnvironment& env);

}  // namespace shell
