#include "cli/commands/report_view.h"

#include <cstddef>
#include <ostream>
#include <string_view>

#include "cli/console/report_time.h"

namespace commands {
namespace {

// "Getting WHAT of service instance NAME in org ORG / space SPACE as USER...",
// the four values highlighted.
void WriteHeading(console::ReportConsole& ui, const char* format, const ReportHeading& heading) {
  ui.WriteLine(format, ui.Highlight(heading.ServiceInstanceName), ui.Highlight(heading.Org),
               ui.Highlight(heading.Space), ui.Highlight(heading.User));
}

}  // namespace

ReportHeading HeadingOf(const cf::Metadata& metadata, const std::string& serviceInstanceName) {
  return ReportHeading{serviceInstanceName, metadata.Org, metadata.Space, metadata.User};
}

void PrintBackupsReport(const ReportHeading& heading, const std::vector<BackupData>& backups,
                        std::ostream& w, const console::ReportSettings& settings) {
  console::ReportConsole ui = console::OpenReport(w, settings);
  WriteHeading(ui, "Getting backups of service instance %s in org %s / space %s as %s...",
               heading);
  auto table = ui.NewTable({"Backup ID", "Time of Backup"});
  // The rows are read from the list as they are laid out: a long listing
  // is never copied into the table.
  std::string time;
  console::ReportTimeWriter times;
  table.Render(backups.size(),
               [&backups, &time, &times](std::size_t i, std::vector<std::string_view>& cells) {
                 time.clear();
                 times.Append(time, backups[i].Timestamp);
                 cells.push_back(backups[i].ID);
                 cells.push_back(time);
               });
}

void PrintStatusReport(const ReportHeading& heading, const StatusTable& table, std::ostream& w,
                       const console::ReportSettings& settings) {
  console::ReportConsole ui = console::OpenReport(w, settings);
  WriteHeading(ui, "Getting status of service instance %s in org %s / space %s as %s...",
               heading);
  auto shown = ui.NewTable(table.headers);
  shown.AddRow(table.row);
  shown.Render();
}

}  // namespace commands
