// The host operations the platform client needs, in slot order. The host
// connection implements it over the host's RPC protocol; tests plug in fakes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"

namespace cf {

// The targeted organisation as the host reports it.
struct OrgFields {
  std::string Guid;
  std::string Name;
};

// The targeted space as the host reports it.
struct SpaceFields {
  std::string Guid;
  std::string Name;
};

class CliConnection {
 public:
  virtual ~CliConnection() = default;
  virtual core::Result<std::string> AccessToken() = 0;
  // Runs one host command (a list of words, never a shell line) without
  // terminal output; gives the printed lines without their line ends.
  virtual core::Result<std::vector<std::string>> CliCommandWithoutTerminalOutput(
      const std::vector<std::string>& args) = 0;

  // Receives one output line at a time.
  using LineSink = std::function<void(std::string_view line)>;
  // The same command, its lines handed to line one by one as they arrive,
  // so that an answer of many lines costs no more than its bytes. Fails as
  // CliCommandWithoutTerminalOutput fails; after a failure the lines
  // already handed over are to be dropped.
  virtual core::Status CliCommandOutput(const std::vector<std::string>& args,
                                        const LineSink& line) {
    auto lines = CliCommandWithoutTerminalOutput(args);
    if (!lines.ok()) return lines.error();
    for (const auto& text : *lines) line(text);
    return {};
  }
  // The same command's output lines joined with nothing between them (the
  // line ends the host removed are not put back).
  virtual core::Result<std::string> CliCommandJoined(const std::vector<std::string>& args) {
    std::string joined;
    auto output = CliCommandOutput(args, [&joined](std::string_view line) { joined.append(line); });
    if (!output.ok()) return output.error();
    return joined;
  }
  virtual core::Result<OrgFields> GetCurrentOrg() = 0;
  virtual core::Result<SpaceFields> GetCurrentSpace() = 0;
  virtual core::Result<std::string> Username() = 0;
};

}  // namespace cf
