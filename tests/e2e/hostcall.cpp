// A client of the host operations for end-to-end tests: started by the fake
// host like a plugin, it makes one operation and prints its outcome.
//
//   kovo_hostcall PORT OPERATION [ARGS...]
//   OPERATION: org | space | user | token | ssl | min VERSION | metadata | command WORD...
//
// Prints "ok VALUE" (org and space as "guid=G name=N"; a command's lines
// each on its own line as "[line]" after "ok") or "error MESSAGE"; status 0,
// or 3 for a usage error.
#include <iostream>
#include <string>
#include <vector>

#include "cli/rpc/host_connection.h"

namespace {

template <class T, class Show>
int Print(const core::Result<T>& result, Show show) {
  if (!result.ok()) {
    std::cout << "error " << result.error().message << "\n";
  } else {
    std::cout << "ok" << show(*result) << "\n";
  }
  return 0;
}

std::string Flag(bool b) { return b ? " true" : " false"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 3) {
    std::cerr << "usage: kovo_hostcall PORT OPERATION [ARGS...]\n";
    return 3;
  }
  rpc::HostConnection host(args[1]);
  const std::string& op = args[2];
  auto text = [](const std::string& s) { return " " + s; };
  if (op == "org") {
    return Print(host.GetCurrentOrg(),
                 [](const cf::OrgFields& o) { return " guid=" + o.Guid + " name=" + o.Name; });
  }
  if (op == "space") {
    return Print(host.GetCurrentSpace(),
                 [](const cf::SpaceFields& s) { return " guid=" + s.Guid + " name=" + s.Name; });
  }
  if (op == "user") return Print(host.Username(), text);
  if (op == "token") return Print(host.AccessToken(), text);
  if (op == "ssl") return Print(host.IsSSLDisabled(), Flag);
  if (op == "min" && args.size() == 4) return Print(host.IsMinCliVersion(args[3]), Flag);
  if (op == "metadata") {
    rpc::PluginMetadata record;
    record.Name = "probe";
    record.Version = {1, 2, 3};
    rpc::Command command;
    command.Name = "probe";
    command.UsageDetails.Options = {{"-x", "an option"}};
    record.Commands.push_back(command);
    return Print(host.SetPluginMetadata(record), Flag);
  }
  if (op == "command") {
    std::vector<std::string> words(args.begin() + 3, args.end());
    return Print(host.CliCommandWithoutTerminalOutput(words),
                 [](const std::vector<std::string>& lines) {
                   std::string out;
                   for (const std::string& line : lines) out += "\n[" + line + "]";
                   return out;
                 });
  }
  std::cerr << "kovo_hostcall: unknown operation " << op << "\n";
  return 3;
}
