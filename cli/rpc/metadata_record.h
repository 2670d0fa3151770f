// The metadata record the plugin hands to the host. The field names are
// part of the host protocol (records are matched by field name).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rpc {

struct VersionType {
  int64_t Major = 0;
  int64_t Minor = 0;
  int64_t Build = 0;
};

struct Usage {
  std::string Usage;
  std::map<std::string, std::string> Options;
};

struct Command {
  std::string Name;
  std::string Alias;
  std::string HelpText;
  rpc::Usage UsageDetails;
};

struct PluginMetadata {
  std::string Name;
  VersionType Version;
  VersionType LibraryVersion;
  VersionType MinCliVersion;
  std::vector<Command> Commands;
};

}  // namespace rpc
