// The host operations the platform client needs, in slot order. The host
// connection implements it over the host's RPC protocol; tests plug in fakes.
#pragma once

#include <string>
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
  virtual core::Result<OrgFields> GetCurrentOrg() = 0;
  virtual core::Result<SpaceFields> GetCurrentSpace() = 0;
  virtual core::Result<std::string> Username() = 0;
};

}  // namespace cf
