// The connection to the host CLI over its RPC protocol. Every operation
// opens a new connection to 127.0.0.1:PORT, makes its call(s) and closes it;
// nothing is kept between operations. Failures carry the host's own error
// text unchanged, or name the call and what went wrong on the wire.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/rpc/caller.h"
#include "cli/rpc/plugin_host.h"

namespace rpc {

class HostConnection : public PluginHost {
 public:
  // port: the decimal port the host gave as the plugin's first argument.
  explicit HostConnection(std::string port) : port_(std::move(port)) {}

  core::Result<std::string> AccessToken() override;
  // Three calls on one connection: DisableTerminalOutput(true),
  // CallCoreCommand(args), GetOutputAndReset(success), all made even when
  // one fails. Gives the first call's failure, else the second's, else
  // "Error executing cli core command" when the command did not succeed
  // (also when no connection could be opened), else "something completely
  // unexpected happened" when the output could not be collected, else the
  // output lines.
  core::Result<std::vector<std::string>> CliCommandWithoutTerminalOutput(
      const std::vector<std::string>& args) override;
  // The same three calls; the output lines are handed over as they are
  // decoded, without a list of them.
  core::Status CliCommandOutput(const std::vector<std::string>& args,
                                const LineSink& line) override;
  // The same three calls; the lines are joined inside the reply's buffer.
  core::Result<std::string> CliCommandJoined(const std::vector<std::string>& args) override;
  // Org and space come as structs holding an embedded OrganizationFields /
  // SpaceFields struct, whose Guid and Name are read by name.
  core::Result<cf::OrgFields> GetCurrentOrg() override;
  core::Result<cf::SpaceFields> GetCurrentSpace() override;
  core::Result<std::string> Username() override;

  core::Status Reach() override;
  core::Result<bool> IsSSLDisabled() override;
  core::Result<bool> IsMinCliVersion(const std::string& version) override;
  core::Result<bool> SetPluginMetadata(const PluginMetadata& record) override;

 private:
  core::Result<gob::Value> CallOnce(std::string_view method, const Caller::Argument& argument,
                                    const gob::Shape& reply);
  core::Result<std::string> Text(std::string_view method);
  core::Result<bool> Flag(std::string_view method, const Caller::Argument& argument);
  // Reads the output of a command: wanted is false when the earlier calls
  // already decided the outcome (the reply is still read).
  using OutputReader =
      std::function<core::Status(Caller& caller, const Caller::Argument& argument, bool wanted)>;
  // DisableTerminalOutput, CallCoreCommand, then GetOutputAndReset through
  // read, on one connection, with the failures in their order.
  core::Status RunCommand(const std::vector<std::string>& args, const OutputReader& read);

  std::string port_;
};

}  // namespace rpc
