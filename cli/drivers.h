// The drivers of the five subcommands. A driver resolves what it needs, calls its operation, prints the result
// (reports and "OK" on the output, one failure line on the error stream)
// and gives the exit status; it never ends the process itself. Reports are
// printed only after all their data is gathered, so a failure leaves the
// output empty.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/cf/cf_client.h"
#include "cli/cf/metadata.h"
#include "cli/console/prompt.h"
#include "cli/console/report.h"
#include "cli/core/result.h"
#include "cli/http/guarded_client.h"

namespace shell {

// The console toolkit behind the restore's yes/no question.
class Confirmation {
 public:
  virtual ~Confirmation() = default;
  // Readies the toolkit before the question; a failure stops the restore
  // with "Failed to initialize ui: ...".
  virtual core::Status Init() = 0;
  // Shows "QUESTION [yN]: " and gives the choice (default no; kInterrupt
  // for Ctrl-C), or a failure (end of input, read error, a terminal that
  // cannot be prepared).
  virtual core::Result<console::Choice> Ask(std::string_view question) = 0;
};

// The prompt of the console layer on standard input and standard error.
// It needs no readying: it prepares a terminal only while it asks.
class ConsolePrompt : public Confirmation {
 public:
  core::Status Init() override { return {}; }
  core::Result<console::Choice> Ask(std::string_view question) override;
};

// Where the drivers print, how reports look and whom the restore asks.
struct DriverIO {
  std::ostream& out;
  std::ostream& err;
  Confirmation& confirmation;
  console::ReportSettings report;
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

}  // namespace shell
