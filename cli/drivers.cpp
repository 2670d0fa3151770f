/*
 * Runs the five subcommands and turns each outcome into text and an exit status. Four of them
 * first look up the service instance, stop with 1 if that fails, and pass the result to the
 * matching operation in commands; marketplace needs no instance. Restore has more stages between
 * the lookup and the request, and their order decides what has been shown and sent when it stops.
 * Nothing is kept between calls: streams, confirmation and report settings arrive in DriverIO.
 */
#include "cli/drivers.h"

#include "cli/commands/backup.h"
#include "cli/commands/list.h"
#include "cli/commands/marketplace.h"
#include "cli/commands/restore.h"
#include "cli/commands/status.h"
#include "cli/console/message_line.h"
#include "cli/console/shown_text.h"
#include "cli/kovo/client.h"
#include "cli/service/service.h"

namespace shell {

namespace {

// The status of a run stopped with Ctrl-C, as shells report SIGINT.
constexpr int kInterrupted = 130;

// The one line every instance operation writes when it fails, status 1.
int failed(const DriverIO& io, std::string_view action, const std::string& name,
           const core::Error& cause) {
  // Gives a line such as: Failed to backup service instance "my-db": cause.
  console::WriteMessage(io.err, std::string(action) + " \"" + name + "\": " + cause.message);
  return 1;
}

// Writes the failure line itself, so a caller that gets an error only returns 1 and must not
// report it again. The line uses the name as given, since there is no Info to take it from.
core::Result<service::Info> resolve(const std::string& serviceInstanceName, cf::CFClient& cfClient,
                                    const DriverIO& io) {
  auto info = service::InfoFromCF(serviceInstanceName, cfClient);
  if (!info.ok()) {
    failed(io, "Failed to get service instance metadata for", serviceInstanceName, info.error());
  }
  return info;
}

}  // namespace

core::Result<console::Choice> ConsolePrompt::Ask(std::string_view question) {
  return console::Ask(question);
}

int marketplace(const cf::Metadata& cfMetadata, cf::CFClient& cfClient, const DriverIO& io) {
  auto listing = commands::NewMarketplace(cfClient, cfMetadata);
  if (!listing.ok()) {
    // Builds its own line because there is no instance name to quote.
    console::WriteMessage(io.err, "Failed to list marketplace: " + listing.error().message);
    return 1;
  }
  listing->PrintMarketplace(io.out, io.report);
  return 0;
}

int backup(const cf::Metadata& cfMetadata, cf::CFClient& cfClient,
           const std::string& serviceInstanceName, http::HTTPClient& httpClient,
           const DriverIO& io) {
  auto info = resolve(serviceInstanceName, cfClient, io);
  if (!info.ok()) return 1;
  if (auto done = commands::Backup(cfMetadata, *info, httpClient); !done.ok()) {
    return failed(io, "Failed to backup service instance", info->Name, done.error());
  }
  io.out << "OK\n";
  return 0;
}

int restore(const cf::Metadata& cfMetadata, cf::CFClient& cfClient, http::HTTPClient& httpClient,
            const std::string& serviceInstanceName, const std::string& backupRef, bool force,
            const std::string& restorePoint, const std::string& targetTimestamp,
            const DriverIO& io) {
  auto info = resolve(serviceInstanceName, cfClient, io);
  if (!info.ok()) return 1;

  // Checked ahead of the announcement, so an unsupported restore point leaves only its own message
  // and the user is never asked. Without a restore point no such request is made.
  if (!restorePoint.empty()) {
    // The base URL's text, taken before a request builder joins its path on.
    const kovo::Client check = kovo::NewClient(info->KovoApiUrl->String(), httpClient);
    if (auto supported = check.CheckRestorePointSupport(restorePoint); !supported.ok()) {
      console::WriteMessage(io.err, supported.error().message);
      return 1;
    }
  }

  // Goes to the error stream, forced or not, so that the output holds nothing but the final "OK".
  console::WriteMessage(io.err, "Restoring service instance " + info->Name + " in org " +
                                    cfMetadata.Org + " / space " + cfMetadata.Space + " as " +
                                    cfMetadata.User + "...");
  io.err << "This action will overwrite all data in this service instance.\n";

  if (!force) {
    // Readied only when a question will follow; with force, a toolkit that cannot start does not
    // matter.
    if (auto ready = io.confirmation.Init(); !ready.ok()) {
      console::WriteMessage(io.err, "Failed to initialize ui: " + ready.error().message, "");
      return 1;
    }
    // Ask is not given this stream, so the warning has to be flushed to be seen before the
    // question.
    io.err.flush();
    auto answer = io.confirmation.Ask(console::Shown(
        "Really restore the service instance " + info->Name + "?", console::LineFeeds::kShow));
    // Has to come before the next test, which an interrupt would also meet and which would report
    // a cancellation with status 0. The status is 128 plus 2, the number of SIGINT.
    if (answer.ok() && *answer == console::Choice::kInterrupt) return kInterrupted;
    // Only an explicit kProceed goes on; a question that failed counts as a refusal, not as an
    // error.
    if (!answer.ok() || *answer != console::Choice::kProceed) {
      io.err << "Operation cancelled.\n";
      return 0;
    }
  }

  // Reached only with force or after kProceed. This is the first call here that asks for data to
  // be overwritten.
  if (auto done = commands::Restore(cfMetadata, *info, backupRef, restorePoint, targetTimestamp,
                                    httpClient);
      !done.ok()) {
    return failed(io, "Failed to restore service instance", info->Name, done.error());
  }
  io.out << "OK\n";
  return 0;
}

int listBackup(const cf::Metadata& cfMetadata, cf::CFClient& cfClient,
               const std::string& serviceInstanceName, std::int32_t limit,
               http::HTTPClient& httpClient, const DriverIO& io) {
  auto info = resolve(serviceInstanceName, cfClient, io);
  if (!info.ok()) return 1;
  // The limit is handed on as it came; this driver does not check its range.
  auto backups = commands::ListBackups(cfMetadata, *info, limit, httpClient);
  if (!backups.ok()) {
    return failed(io, "Failed to list backups for service instance", info->Name, backups.error());
  }
  backups->Print(io.out, io.report);
  return 0;
}

int getStatus(const cf::Metadata& cfMetadata, cf::CFClient& cfClient,
              const std::string& serviceInstanceName, http::HTTPClient& httpClient,
              const DriverIO& io) {
  auto info = resolve(serviceInstanceName, cfClient, io);
  if (!info.ok()) return 1;
  auto status = commands::GetStatus(cfMetadata, *info, httpClient);
  if (!status.ok()) {
    return failed(io, "Failed to get status for service instance", info->Name, status.error());
  }
  status->Print(io.out, io.report);
  return 0;
}

}  // namespace shell
