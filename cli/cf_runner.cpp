/*
 * Takes a plugin process from its arguments to an exit status. Run swaps the buffer of std::cout,
 * StartOn builds the real environment on top of it, and StartPlugin walks the steps in a fixed
 * order: reach the host, build the metadata, then either hand it over or check the version and run
 * the plugin. A step that cannot go on returns its status at once, so the later ones do not start.
 */
#include "cli/cf_runner.h"

#include <iostream>
#include <thread>

#include "cli/console/message_line.h"
#include "cli/console/output.h"
#include "cli/console/terminal.h"
#include "cli/rpc/host_connection.h"

namespace shell {

CFCLIRunner runner;

namespace {

constexpr int kAttempts = 5;
constexpr std::chrono::milliseconds kPause{200};
// The status of a Go program that panics.
constexpr int kPanicStatus = 2;

std::string VersionText(const VersionType& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build);
}

}  // namespace

int StartPlugin(BasicPlugin& plugin, const std::vector<std::string>& argv, const Environment& env) {
  if (argv.size() < 2) {
    env.out << "This cf CLI plugin is not intended to be run on its own\n\n";
    return 1;
  }
  std::unique_ptr<rpc::PluginHost> host = env.connect(argv[1]);

  core::Status reached = host->Reach();
  // attempt counts the failures so far. The pause comes before the limit check, so a host that
  // stays away costs five calls and five pauses, 5 x 200 ms = 1 s, before the last error is
  // printed.
  for (int attempt = 1; !reached.ok(); ++attempt) {
    env.pause(kPause);
    if (attempt == kAttempts) {
      console::WriteMessage(env.out, reached.error().message);
      return 1;
    }
    reached = host->Reach();
  }

  core::Result<PluginMetadata> metadata = plugin.GetMetadata();
  if (!metadata.ok()) {
    env.out.flush();
    env.err << "panic: " << metadata.error().message << "\n";
    env.err.flush();
    return kPanicStatus;
  }

  if (argv.size() == 3 && argv[2] == "SendMetadata") {
    auto accepted = host->SetPluginMetadata(*metadata);
    if (!accepted.ok()) {
      console::WriteMessage(env.out, accepted.error().message);
      return 1;
    }
    return *accepted ? 0 : 1;
  }

  const VersionType& min = metadata->MinCliVersion;
  // With a minimum of 0.0.0 the host is not asked at all.
  if (min.Major != 0 || min.Minor != 0 || min.Build != 0) {
    std::string wanted = VersionText(min);
    auto recent = host->IsMinCliVersion(wanted);
    if (!recent.ok()) {
      console::WriteMessage(env.out, recent.error().message);
      return 1;
    }
    if (!*recent) {
      env.out << "Minimum CLI version " << wanted << " is required to run this plugin command\n\n";
      return 0;
    }
  }

  // The size check at the top keeps this range valid; {"kovo", "4000"} gives an empty list.
  std::vector<std::string> args(argv.begin() + 2, argv.end());
  env.out.flush();
  return plugin.Run(*host, args);
}

int CFCLIRunner::Run(const std::vector<std::string>& argv) {
  // Everything written to standard output goes through one buffer that
  // remembers a failed write; the run's status cannot then claim success.
  console::OutputBuffer output(console::kStdout);
  std::streambuf* const previous = std::cout.rdbuf(&output);
  const int status = StartOn(argv);
  std::cout.flush();
  // Must happen before output goes out of scope, or std::cout would keep a pointer to a dead
  // buffer; the flush comes first so that a late write failure is seen.
  std::cout.rdbuf(previous);
  if (!output.Failure()) return status;
  console::WriteMessage(std::cerr, "Failed to write to standard output: " + *output.Failure());
  return 1;
}

int CFCLIRunner::StartOn(const std::vector<std::string>& argv) {
  BasicPlugin plugin;
  Environment env{
      [](const std::string& contact) -> std::unique_ptr<rpc::PluginHost> {
        return std::make_unique<rpc::HostConnection>(contact);
      },
      [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); },
      std::cout,
      std::cerr,
  };
  return StartPlugin(plugin, argv, env);
}

}  // namespace shell
