// Start-up under a scripted host: the messages, streams and statuses of each
// step, the five attempts to reach the host and the calls made, in order.
#include "cli/cf_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

// What the scripted host answers, and what it saw.
struct Script {
  int unreachable_attempts = 0;  // failing attempts to reach it before one succeeds
  core::Result<bool> accept = true;
  core::Result<bool> recent = true;

  // Filled in during a run; the fields above are set by a test beforehand.
  std::string contact;
  std::vector<std::string> calls;
  std::vector<PluginMetadata> received;
  std::vector<std::chrono::milliseconds> pauses;
};

// Answers from a Script it only refers to, because StartPlugin destroys the host on return while
// the test still reads what was recorded.
class ScriptedHost : public rpc::PluginHost {
 public:
  explicit ScriptedHost(Script& s) : s_(s) {}
  core::Status Reach() override {
    s_.calls.push_back("Reach");
    // The count drops on each call: with 4, the calls see 4, 3, 2, 1 and fail, and the fifth sees
    // 0 and succeeds.
    if (s_.unreachable_attempts-- > 0) {
      return core::Fail("dial tcp 127.0.0.1:4000: connect: connection refused");
    }
    return {};
  }
  core::Result<bool> SetPluginMetadata(const PluginMetadata& record) override {
    s_.calls.push_back("SetPluginMetadata");
    s_.received.push_back(record);
    return s_.accept;
  }
  core::Result<bool> IsMinCliVersion(const std::string& version) override {
    s_.calls.push_back("IsMinCliVersion " + version);
    return s_.recent;
  }
  core::Result<bool> IsSSLDisabled() override { return Unused("IsSSLDisabled"); }
  core::Result<std::string> AccessToken() override { return Unused("AccessToken"); }
  core::Result<std::vector<std::string>> CliCommandWithoutTerminalOutput(
      const std::vector<std::string>&) override {
    return Unused("CliCommandWithoutTerminalOutput");
  }
  core::Result<cf::OrgFields> GetCurrentOrg() override { return Unused("GetCurrentOrg"); }
  core::Result<cf::SpaceFields> GetCurrentSpace() override { return Unused("GetCurrentSpace"); }
  core::Result<std::string> Username() override { return Unused("Username"); }

 private:
  // Notes the name before failing, so a call that start-up should not make shows up in the
  // comparison of calls.
  core::Error Unused(const std::string& name) {
    s_.calls.push_back(name);
    return core::Fail("not scripted");
  }
  Script& s_;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs StartPlugin with string streams for both outputs and a pause that records the wait instead
// of sleeping, so the retry tests do not wait. version_text reaches the plugin's constructor,
// which lets a test supply a version that cannot be parsed.
Outcome Start(Script& script, const std::vector<std::string>& argv,
              std::string_view version_text = version) {
  std::ostringstream out, err;
  Environment env{
      [&script](const std::string& contact) -> std::unique_ptr<rpc::PluginHost> {
        script.contact = contact;
        return std::make_unique<ScriptedHost>(script);
      },
      [&script](std::chrono::milliseconds wait) { script.pauses.push_back(wait); },
      out,
      err,
  };
  BasicPlugin plugin(version_text);
  int status = StartPlugin(plugin, argv, env);
  return {status, out.str(), err.str()};
}

using Calls = std::vector<std::string>;

// One word means no contact information: start-up returns before connect is called, so no host
// exists to record anything.
TEST(StartPlugin, WithoutArgumentsExplainsItself) {
  Script script;
  Outcome got = Start(script, {"kovo"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "This cf CLI plugin is not intended to be run on its own\n\n");
  EXPECT_TRUE(script.calls.empty());
}

TEST(StartPlugin, TriesFiveTimesToReachTheHost) {
  Script script;
  script.unreachable_attempts = 99;
  Outcome got = Start(script, {"kovo", "4000", "SendMetadata"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "dial tcp 127.0.0.1:4000: connect: connection refused\n");
  EXPECT_EQ(script.contact, "4000");
  EXPECT_EQ(script.calls, Calls(5, "Reach"));
  // The fifth failure is followed by a pause too, hence five and not four.
  EXPECT_EQ(script.pauses,
            std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(200)));

  Script late;
  // Four failures are the most that still succeed: the fifth Reach answers, and no pause follows a
  // success.
  late.unreachable_attempts = 4;
  got = Start(late, {"kovo", "4000", "SendMetadata"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(late.pauses.size(), 4u);
  EXPECT_EQ(late.calls.back(), "SetPluginMetadata");
}

TEST(StartPlugin, HandsTheRecordOverAtInstall) {
  struct Case {
    const char* name;
    core::Result<bool> accept;
    int status;
    std::string out;
  };
  // Refusal and a failed hand-over both give status 1, but only the failed one prints a message.
  const std::vector<Case> cases = {
      {"accepted", true, 0, ""},
      {"refused", false, 1, ""},
      {"hand-over failed", core::Fail("CliRpcCmd.SetPluginMetadata: reading reply: unexpected EOF"),
       1, "CliRpcCmd.SetPluginMetadata: reading reply: unexpected EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.accept = c.accept;
    Outcome got = Start(script, {"kovo", "4000", "SendMetadata"});
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    // The install request ends before the version question, so IsMinCliVersion must not appear.
    EXPECT_EQ(script.calls, (Calls{"Reach", "SetPluginMetadata"}));
    // Stops this test on a wrong count, since the next line reads element 0.
    ASSERT_EQ(script.received.size(), 1u);
    EXPECT_EQ(script.received[0].Name, "Solvane");
  }
}

// A bad build version ends start-up as a Go panic would, once the host is
// reached, whatever was asked; nothing goes to the host.
TEST(StartPlugin, ABadBuildVersionEndsLikeAPanic) {
  // The metadata is built ahead of the look at the third word, so install and command runs end
  // alike.
  for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
           {"kovo", "4000", "SendMetadata"}, {"kovo", "4000", "kovo", "backup", "db"}}) {
    Script script;
    Outcome got = Start(script, argv, "v1.0.0");
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err,
              "panic: invalid semantic version \"v1.0.0\": major number \"v1\" is not a "
              "number\n");
    EXPECT_EQ(script.calls, Calls{"Reach"});
  }
}

TEST(StartPlugin, AsksForTheMinimumVersionBeforeRunning) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    core::Result<bool> recent;
    int status;
    std::string out;
  };
  // The last case has four words, so it does not count as the install request, which needs exactly
  // three; it goes on to the version question like a command. The uninstall case gets past that
  // question and expects the plugin's Run to give status 0 with no output.
  const std::vector<Case> cases = {
      {"too old",
       {"kovo", "4000", "kovo", "backup", "db"},
       false,
       0,
       "Minimum CLI version 6.7.0 is required to run this plugin command\n\n"},
      {"question failed",
       {"kovo", "4000", "kovo"},
       core::Fail("CliRpcCmd.IsMinCliVersion: no"),
       1,
       "CliRpcCmd.IsMinCliVersion: no\n"},
      {"recent, uninstall", {"kovo", "4000", "CLI-MESSAGE-UNINSTALL"}, true, 0, ""},
      {"metadata word with more after it",
       {"kovo", "4000", "SendMetadata", "x"},
       false,
       0,
       "Minimum CLI version 6.7.0 is required to run this plugin command\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.recent = c.recent;
    Outcome got = Start(script, c.argv);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    // The list must match exactly, so these runs may not call the host after the question either.
    EXPECT_EQ(script.calls, (Calls{"Reach", "IsMinCliVersion 6.7.0"}));
  }
}

}  // namespace
}  // namespace shell
