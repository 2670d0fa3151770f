// A host connection for tests: answers from tables and records every host
// call in order ({"GetCurrentOrg"}, {"curl", "/v2/..."}, ...). A command
// may have several answers, given one per call; the last one then repeats.
// A command without an answer fails, so unexpected host calls show up.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/cf/cli_connection.h"
#include "cli/core/result.h"

namespace cf {

class FakeCliConnection : public CliConnection {
 public:
  using Lines = std::vector<std::string>;
  using Args = std::vector<std::string>;

  core::Result<OrgFields> org = OrgFields{"org-guid", "my-org"};
  core::Result<SpaceFields> space = SpaceFields{"space-guid", "my-space"};
  core::Result<std::string> user = std::string("admin");
  core::Result<std::string> token = std::string("bearer secret");
  std::map<Args, std::vector<core::Result<Lines>>> answers;
  std::vector<Args> calls;

  // Adds the next answer of a command.
  void Answer(const Args& args, core::Result<Lines> lines) {
    answers[args].push_back(std::move(lines));
  }
  void Curl(const std::string& path, core::Result<Lines> lines) {
    Answer({"curl", path}, std::move(lines));
  }

  core::Result<std::string> AccessToken() override {
    calls.push_back({"AccessToken"});
    return token;
  }
  core::Result<Lines> CliCommandWithoutTerminalOutput(const Args& args) override {
    calls.push_back(args);
    auto found = answers.find(args);
    if (found == answers.end() || found->second.empty()) {
      std::string words;
      for (const auto& arg : args) words += "[" + arg + "]";
      return core::Fail("no answer for " + words);
    }
    auto& queue = found->second;
    core::Result<Lines> answer = queue.front();
    if (queue.size() > 1) queue.erase(queue.begin());
    return answer;
  }
  core::Result<OrgFields> GetCurrentOrg() override {
    calls.push_back({"GetCurrentOrg"});
    return org;
  }
  core::Result<SpaceFields> GetCurrentSpace() override {
    calls.push_back({"GetCurrentSpace"});
    return space;
  }
  core::Result<std::string> Username() override {
    calls.push_back({"Username"});
    return user;
  }
};

}  // namespace cf
