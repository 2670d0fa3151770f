// The views of the instance reports: what the listing and the status show,
// and their printing. A view holds only what is shown: the heading's
// instance, org, space and user, never the token. The operations' records
// (list.h, status.h) make their view and print it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cf/metadata.h"
#include "cli/commands/list.h"
#include "cli/console/report.h"

namespace commands {

// The context a report's heading names.
struct ReportHeading {
  std::string ServiceInstanceName;
  std::string Org;
  std::string Space;
  std::string User;
};

ReportHeading HeadingOf(const cf::Metadata& metadata, const std::string& serviceInstanceName);

// "Getting backups of service instance ... as USER..." and the "Backup ID" /
// "Time of Backup" table, every entry in the order given.
void PrintBackupsReport(const ReportHeading& heading, const std::vector<BackupData>& backups,
                        std::ostream& w, const console::ReportSettings& settings);

// The one-row table of a status, its columns chosen by the operation type.
struct StatusTable {
  std::vector<std::string> headers;
  std::vector<std::string> row;
};

// "Getting status of service instance ... as USER..." and the table.
void PrintStatusReport(const ReportHeading& heading, const StatusTable& table, std::ostream& w,
                       const console::ReportSettings& settings);

}  // namespace commands
