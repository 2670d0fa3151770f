// The plugin object the host drives: its metadata record (name, version from
// the build's version text, minimum host version, the kovo command with its
// help and usage texts) and its run operation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"
#include "cli/rpc/metadata_record.h"
#include "cli/rpc/plugin_host.h"

namespace shell {

using rpc::Command;
using rpc::PluginMetadata;
using rpc::Usage;
using rpc::VersionType;

// The plugin's version text, set by the build: a semantic version or
// "built from source".
extern const std::string_view version;

class BasicPlugin {
 public:
  explicit BasicPlugin(std::string_view versionText = version) : versionText_(versionText) {}

  // The record built from the version text. A text that is not valid is a
  // build defect: the failure says why, and start-up ends like a Go panic.
  core::Result<PluginMetadata> GetMetadata() const;

  // One invocation: args are the words after the host's contact
  // information. Gives the process's exit status.
  int Run(rpc::PluginHost& connection, const std::vector<std::string>& args);

 private:
  std::string_view versionText_;
};

// "built from source" gives 0.0.1; otherwise a strict Semantic Versioning
// 2.0.0 text whose major, minor and patch numbers make the triple (the
// pre-release and build parts are dropped).
core::Result<VersionType> versionFromSemver(std::string_view in);

// The record for a given version text; fails as versionFromSemver does.
core::Result<PluginMetadata> MetadataFor(std::string_view versionText);

}  // namespace shell
