// Start-up under the host CLI: checks that the host started the plugin,
// reaches the host (5 attempts, 200 ms apart), answers the install request
// with the metadata record, asks whether the host is recent enough, and
// hands the invocation's words to the plugin's run operation. Gives the
// process's exit status instead of ending the process.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/plugin.h"
#include "cli/rpc/plugin_host.h"

namespace shell {

// What start-up takes from the outside world; tests replace each part.
struct Environment {
  // The host connection for the contact information (the first argument).
  std::function<std::unique_ptr<rpc::PluginHost>(const std::string& contact)> connect;
  // The wait after a failed attempt to reach the host.
  std::function<void(std::chrono::milliseconds)> pause;
  // Standard output and standard error.
  std::ostream& out;
  std::ostream& err;
};

// The start-up steps for the program arguments argv (program name first),
// then the plugin's Run with every word after the contact information. A
// plugin whose metadata cannot be built (a bad build version) ends as a Go
// panic does: "panic: REASON" on the error stream and status 2.
int StartPlugin(BasicPlugin& plugin, const std::vector<std::string>& argv, const Environment& env);

class CFCLIRunner {
 public:
  // Starts a new BasicPlugin under the host through the real host
  // connection and standard output. Output lost to a failed write (other
  // than to a reader that went away) ends with one line on standard error,
  // "Failed to write to standard output: REASON", and status 1.
  int Run(const std::vector<std::string>& argv);

 private:
  int StartOn(const std::vector<std::string>& argv);
};

// The runner the entry point uses.
extern CFCLIRunner runner;

}  // namespace shell
