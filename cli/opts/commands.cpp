/*
 * Builds the declarations that tie each subcommand's words to the fields they fill.
 * KOVOCommand::Declare creates the five named entries and hands each to its record's Declare,
 * which adds arguments and options in place. No value is parsed here; only the addresses of fields
 * are stored.
 */
#include "cli/opts/commands.h"

namespace opts {
namespace {

OptionDecl Unencrypted(bool* field) {
  return {'\0', "unencrypted", "Allow unencrypted connections", std::nullopt, field};
}

ArgumentDecl Service(std::string* field) { return {"SERVICE", field}; }

CommandDecl Command(std::string name, std::string alias, std::string description) {
  CommandDecl command;
  command.name = std::move(name);
  command.aliases = {std::move(alias)};
  command.description = std::move(description);
  return command;
}

}  // namespace

// Takes no arguments or options, so the entry keeps its defaults: empty lists and args_required
// false.
void MarketplaceCommand::Declare(CommandDecl&) {}

void BackupCommand::Declare(CommandDecl& command) {
  command.args = {Service(&Args.Service)};
  command.args_required = true;
  command.options = {Unencrypted(&UnencryptedFlag)};
}

void RestoreCommand::Declare(CommandDecl& command) {
  // Arguments are filled in this order, so swapping the two would put the backup reference into
  // Service.
  command.args = {Service(&Args.Service),
                  {"BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID", &Args.BackupRef}};
  command.args_required = true;
  command.options = {
      Unencrypted(&UnencryptedFlag),
      {'f', "force", "Force restore without confirmation", std::nullopt, &Force},
      {'r', "restore-point", "incremental or point-in-time restore type", std::nullopt,
       &RestorePoint},
      {'t', "target-time", "Backup timestamp for restore", std::nullopt, &TargetTimestamp},
  };
}

void ListBackupsCommand::Declare(CommandDecl& command) {
  command.args = {Service(&Args.Service)};
  command.args_required = true;
  // The default is written as text because OptionDecl keeps it so; help prints it as "(default:
  // 5)".
  command.options = {
      Unencrypted(&UnencryptedFlag),
      {'l', "limit", "Number of recent backups to display", "5", &Limit},
  };
}

void StatusCommand::Declare(CommandDecl& command) {
  command.args = {Service(&Args.Service)};
  command.args_required = true;
  command.options = {Unencrypted(&UnencryptedFlag)};
}

std::vector<CommandDecl> KOVOCommand::Declare() {
  std::vector<CommandDecl> commands = {
      Command("marketplace", "m", "service KOVO support"),
      Command("backup", "b", "backup a service instance"),
      Command("restore", "r", "restore a service instance"),
      Command("list-backups", "ls", "list backups for a service instance"),
      Command("get-status", "gs", "get the status for a service instance"),
  };
  // The indexes follow the list above: adding or moving an entry there means changing them here,
  // or a record would fill in another command's entry.
  Marketplace.Declare(commands[0]);
  Backup.Declare(commands[1]);
  Restore.Declare(commands[2]);
  ListBackups.Declare(commands[3]);
  Status.Declare(commands[4]);
  return commands;
}

}  // namespace opts
