// Everything the plugin asks of the host: the platform client's operations
// plus what start-up and the run operation need. The host connection
// implements it; start-up and run tests plug in fakes.
#pragma once

#include <string>

#include "cli/cf/cli_connection.h"
#include "cli/core/result.h"
#include "cli/rpc/metadata_record.h"

namespace rpc {

class PluginHost : public cf::CliConnection {
 public:
  // One attempt to reach the host: a connection opened and closed at once.
  virtual core::Status Reach() = 0;
  virtual core::Result<bool> IsSSLDisabled() = 0;
  // Whether the host is at least the given version ("6.7.0").
  virtual core::Result<bool> IsMinCliVersion(const std::string& version) = 0;
  // Hands the metadata record over; true when the host accepts it.
  virtual core::Result<bool> SetPluginMetadata(const PluginMetadata& record) = 0;
};

}  // namespace rpc
