// The drivers of the five subcommands and the run operation's working parts.
// A driver resolves what it needs, calls its operation, prints the result
// (reports and "OK" on the output, one failure line on the error stream)
// and gives the exit status; it never ends the process itself. Reports are
// printed only after all their data is gathered, so a failure leaves the
// output empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cf/cf_client.h"
#include "cli/cf/metadata.h"
#include "cli/console/prompt.h"
#include "cli/core/result.h"
#include "cli/http/client.h"
#include "cli/rpc/plugin_host.h"

namespace shell {

// The console toolkit behind the restore's yes/no question.
class Confirmation {
 public:
  virtual ~Confirmation() = default;
  // Sets the toolkit up; a failure stops the restore.
  virtual core::Status Init() = 0;
  // Shows "QUESTION [yN]: " and gives the answer (default no; kInterrupt
  // for Ctrl-C), or a failure (end of input, read error, a terminal that
  // cannot be prepared).
  virtual core::Result<console::Answer> Ask(std::string_view question) = 0;
};

// The prompt of the console layer on standard input and standard error.
class ConsolePrompt : public Confirmation {
 public:
  core::Status Init() override;
  core::Result<console::Answer> Ask(std::string_view question) override;
};

// Where the drivers print and whom the restore asks.
struct DriverIO {
  std::ostream& out;
  std::ostream& err;
  Confirmation& confirmation;
};

int marketplace(const cf::Metadata& cfMetadata, cf::CFClient& cfClient, const DriverIO& io);

int backup(const cf::Metadata& cfMetadata, cf::CFClient& cfClient,
           const std::string& serviceInstanceName, http::HTTPClient& httpClient,
           const DriverIO& io);

// Resolves, checks the restore point (when one is given), announces itself,
// asks unless force, then starts the restore. A declined or failed question
// gives "Operation cancelled." and status 0 with nothing sent; Ctrl-C at the
// question gives status 130 with nothing more written or sent.
int restore(const cf::Metadata& cfMetadata, cf::CFClient& cfClient, http::HTTPClient& httpClient,
            const std::string& serviceInstanceName, const std::string& backupRef, bool force,
            const std::string& restorePoint, const std::string& targetTimestamp,
            const DriverIO& io);

int listBackup(const cf::Metadata& cfMetadata, cf::CFClient& cfClient,
               const std::string& serviceInstanceName, std::int32_t limit,
               http::HTTPClient& httpClient, const DriverIO& io);

int getStatus(const cf::Metadata& cfMetadata, cf::CFClient& cfClient,
              const std::string& serviceInstanceName, http::HTTPClient& httpClient,
              const DriverIO& io);

// What one run takes from the outside world; BasicPlugin::Run passes the
// process's own, tests their fakes.
struct RunEnvironment {
  std::string programPath;  // the path the plugin was started with
  int columns = 80;         // width of standard output for help texts
  // The guarded client of the run: New(allowUnencrypted, skipTLSValidation).
  std::function<std::unique_ptr<http::HTTPClient>(bool, bool)> newHTTP;
  DriverIO io;
};

// The run operation: uninstall message, user context, TLS setting, command
// line, one guarded client, dispatch on the raw subcommand word. Gives the
// exit status.
int RunPlugin(rpc::PluginHost& connection, const std::vector<std::string>& args,
              const RunEnvironment& env);

}  // namespace shell
