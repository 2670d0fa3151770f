// The plugin's command line as records: KOVOCommand gathers the five
// subcommands, each holding its positional arguments and options. Every
// record declares its names, descriptions, defaults and fields once, in
// Declare(); the parser fills the fields through that declaration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/opts/declaration.h"

namespace opts {

struct MarketplaceCommand {
  void Declare(CommandDecl& command);
};

struct BackupCommandPositionalArgs {
  std::string Service;
};

struct BackupCommand {
  BackupCommandPositionalArgs Args;
  bool UnencryptedFlag = false;

  void Declare(CommandDecl& command);
};

struct RestoreCommandPositionalArgs {
  std::string Service;
  std::string BackupRef;
};

struct RestoreCommand {
  RestoreCommandPositionalArgs Args;
  bool UnencryptedFlag = false;
  bool Force = false;
  std::string RestorePoint;
  std::string TargetTimestamp;

  void Declare(CommandDecl& command);
};

struct ListBackupsCommandPositionalArgs {
  std::string Service;
};

struct ListBackupsCommand {
  ListBackupsCommandPositionalArgs Args;
  bool UnencryptedFlag = false;
  std::int32_t Limit = 0;  // 5 after a successful parse unless given

  void Declare(CommandDecl& command);
};

struct StatusCommandPositionalArgs {
  std::string Service;
};

struct StatusCommand {
  StatusCommandPositionalArgs Args;
  bool UnencryptedFlag = false;

  void Declare(CommandDecl& command);
};

struct KOVOCommand {
  MarketplaceCommand Marketplace;
  BackupCommand Backup;
  RestoreCommand Restore;
  ListBackupsCommand ListBackups;
  StatusCommand Status;

  // The five subcommands in record order, pointing into this record.
  std::vector<CommandDecl> Declare();
};

}  // namespace opts
