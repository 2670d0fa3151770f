/*
 * Runs one plugin command and gives its exit status. Run gathers the process's settings, streams
 * and prompt into a RunEnvironment; RunPlugin works through that and the host connection. The host
 * is asked for metadata and the TLS setting first, then the words are parsed, then the HTTP client
 * is built from both results. One driver is called last and its result is the status; a failure
 * before dispatch gives 1.
 */
#include "cli/plugin_run.h"

#include <iostream>

#include "cli/cf/platform_client.h"
#include "cli/console/message_line.h"
#include "cli/console/terminal.h"
#include "cli/opts/opts.h"
#include "cli/plugin.h"
#include "cli/run_settings.h"

namespace shell {

int RunPlugin(rpc::PluginHost& connection, const std::vector<std::string>& args,
              const RunEnvironment& env) {
  // Answered before the host is asked for anything, so an uninstall succeeds even when the user is
  // not logged in.
  if (!args.empty() && args[0] == "CLI-MESSAGE-UNINSTALL") return 0;
  const DriverIO& io = env.io;

  cf::Client cfClient = cf::NewClient(connection);
  auto cfMetadata = cfClient.GetMetadata();
  if (!cfMetadata.ok()) {
    console::WriteMessage(io.err,
                          "Failed to get CF metadata. Please ensure you are logged in and "
                          "targeting an org/space. Error: " +
                              cfMetadata.error().message,
                          "");
    return 1;
  }
  auto insecureSkipVerify = connection.IsSSLDisabled();
  if (!insecureSkipVerify.ok()) {
    console::WriteMessage(io.err,
                          "Failed to check if TLS is disabled. Please ensure you are logged in "
                          "and targeting an org/space. Error: " +
                              insecureSkipVerify.error().message,
                          "");
    return 1;
  }

  opts::KOVOCommand options;
  // Drops args[0], so {"p", "backup", "db"} is parsed as {"backup", "db"}. Empty args give an
  // empty list, since begin() + 1 would be undefined there.
  const std::vector<std::string> words(args.empty() ? args.end() : args.begin() + 1, args.end());
  if (!opts::Parse(options, words, opts::Settings{env.programPath, env.columns}, io.out, io.err)
           .ok()) {
    return 1;
  }
  // The client is built before dispatch, so the flag is gathered from four commands at once.
  const bool unencrypted = options.Backup.UnencryptedFlag || options.Restore.UnencryptedFlag ||
                           options.ListBackups.UnencryptedFlag || options.Status.UnencryptedFlag;
  const std::int32_t limit = options.ListBackups.Limit;
  const std::unique_ptr<http::HTTPClient> httpClient =
      env.newHTTP(unencrypted, *insecureSkipVerify);

  // The parser accepts nothing before the subcommand word but a help
  // request, so after a successful parse the second word is one of these.
  const std::string cmd = args.size() > 1 ? args[1] : std::string();
  // cmd is the raw word, so the long name and the short alias must both be matched here.
  if (cmd == "marketplace" || cmd == "m") {
    return marketplace(*cfMetadata, cfClient, io);
  }
  if (cmd == "backup" || cmd == "b") {
    return backup(*cfMetadata, cfClient, options.Backup.Args.Service, *httpClient, io);
  }
  if (cmd == "restore" || cmd == "r") {
    const opts::RestoreCommand& r = options.Restore;
    return restore(*cfMetadata, cfClient, *httpClient, r.Args.Service, r.Args.BackupRef, r.Force,
                   r.RestorePoint, r.TargetTimestamp, io);
  }
  if (cmd == "list-backups" || cmd == "ls") {
    return listBackup(*cfMetadata, cfClient, options.ListBackups.Args.Service, limit, *httpClient,
                      io);
  }
  if (cmd == "get-status" || cmd == "gs") {
    return getStatus(*cfMetadata, cfClient, options.Status.Args.Service, *httpClient, io);
  }
  // A word that parsed but matches no name above, or an empty cmd, ends as success.
  return 0;
}

int BasicPlugin::Run(rpc::PluginHost& connection, const std::vector<std::string>& args) {
  // The one place the process's settings are read.
  const RunSettings settings = ReadRunSettings(versionText_);
  ConsolePrompt prompt;
  // The factory holds settings by reference, so settings must outlive env; declared earlier, it is
  // destroyed later.
  const RunEnvironment env{
      console::ProgramPath(),
      console::OutputWidth(),
      [&settings](bool allowUnencrypted,
                  bool skipTLSValidation) -> std::unique_ptr<http::HTTPClient> {
        return std::make_unique<http::HTTP>(
            http::New(allowUnencrypted, skipTLSValidation, settings.http));
      },
      DriverIO{std::cout, std::cerr, prompt, settings.report},
  };
  const int status = RunPlugin(connection, args, env);
  std::cout.flush();
  return status;
}

}  // namespace shell
