// The restore driver's stages with a scripted confirmation, which the
// end-to-end suite cannot reach: a toolkit that cannot start, a question
// that fails, and nothing sent before the answer. Also the run operation
// with an empty argument list.
#include "cli/drivers.h"
#include "cli/plugin_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cf/platform_client.h"
#include "cli/cf/testing/fake_cli_connection.h"

namespace shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = cf::FakeCliConnection::Lines;

// A host that resolves "my-db" to an offering with its lifecycle API at
// https://api.example/v1.
struct Host {
  // Declared before the client, which is built from it: members are initialised in the order they
  // are declared.
  cf::FakeCliConnection connection;
  cf::Client client = cf::NewClient(connection);

  // The answers form the chain that a lookup follows: the name gives the guid, the guid gives the
  // service and plan, and those give the label, the API address and the unique ids. A missing link
  // would make the driver stop before the stages under test.
  Host() {
    connection.Answer({"service", "my-db", "--guid"}, Lines{"db-guid"});
    connection.Curl("/v2/service_instances/db-guid",
                    Lines{R"({"entity":{"service_guid":"svc","service_plan_url":"/v2/plans/p"}})"});
    // The reply comes as two lines that are valid JSON only when joined. The "extra" value is
    // itself JSON text inside a JSON string, hence the escaped quotes.
    connection.Curl("/v2/services/svc",
                    Lines{R"({"entity":{"label":"pg","unique_id":"svc-id",)",
                          R"("extra":"{\"kovo\":true,\"kovoAPI\":\"https://api.example/v1\"}"}})"});
    connection.Curl("/v2/plans/p", Lines{R"({"entity":{"unique_id":"plan-id"}})"});
  }
};

// Answers every request with the status of its path (200 unless listed)
// and records "METHOD URL".
class FakeHTTP : public http::HTTPClient {
 public:
  // Applies to /v1/info only; other paths get 200.
  int infoStatus = 200;
  std::vector<std::string> sent;

  core::Result<http::Response> Do(const http::Request& request) override {
    // Recorded before the answer is chosen, so a request that gets a 404 is listed too.
    sent.push_back(request.Method + " " + request.URL.String());
    http::Response response;
    response.StatusCode = request.URL.Path == "/v1/info" ? infoStatus : 200;
    // The same body serves all paths. Its feature flag is what lets the restore point check pass
    // when the status is 200.
    response.Body = R"({"features":{"incremental_recovery":true}})";
    return response;
  }
};

class ScriptedConfirmation : public Confirmation {
 public:
  // Succeeds unless a case puts a failure here.
  core::Status init;
  core::Result<console::Choice> answer = console::Choice::kProceed;
  std::vector<std::string> asked;
  // Lets a test prove that the toolkit was never touched.
  int inits = 0;

  core::Status Init() override {
    ++inits;
    return init;
  }
  core::Result<console::Choice> Ask(std::string_view question) override {
    // Stored as a copy because the view need not stay valid after the call.
    asked.emplace_back(question);
    return answer;
  }
};

// The names must match the instance in Host and the metadata built in the loop below.
const std::string kAnnouncement =
    "Restoring service instance my-db in org acme / space dev as alice...\n"
    "This action will overwrite all data in this service instance.\n";
// Made of the API address and the guid that Host answers with, so it also shows that the lookup
// result reached the request.
const std::string kRestore = "POST https://api.example/v1/service_instances/db-guid/restore";

// Each row stops the restore at one stage, or lets it through, and checks the status, both
// streams, the requests in order and the number of questions.
TEST(RestoreDriver, StagesAndOutcomes) {
  const core::Result<console::Choice> yes = console::Choice::kProceed;
  const core::Result<console::Choice> no = console::Choice::kDecline;
  const core::Result<console::Choice> interrupt = console::Choice::kInterrupt;
  const std::string cancelled = kAnnouncement + "Operation cancelled.\n";
  const std::string info = "GET https://api.example/v1/info";
  // The defaults describe a run that succeeds silently and sends nothing, so a row names only what
  // differs. Designated initialisers must follow the order of these members.
  struct Case {
    const char* name;
    bool force = false;
    std::string restorePoint{};
    int infoStatus = 200;
    core::Status init{};
    core::Result<console::Choice> answer = console::Choice::kProceed;
    int status = 0;
    std::string out{};
    std::string err{};
    std::vector<std::string> sent{};
    int asked = 0;
  };
  // The forced row sets both a failing Init and a refusal: either would stop the run if it were
  // consulted, so "OK" proves that force skips them. In the restore point rows the info request
  // comes alone, because the run ends before a restore is sent.
  const std::vector<Case> cases = {
      {.name = "confirmed",
       .answer = yes,
       .out = "OK\n",
       .err = kAnnouncement,
       .sent = {kRestore},
       .asked = 1},
      {.name = "declined", .answer = no, .err = cancelled, .asked = 1},
      {.name = "interrupted", .answer = interrupt, .status = 130, .err = kAnnouncement, .asked = 1},
      {.name = "question failed", .answer = core::Fail("EOF"), .err = cancelled, .asked = 1},
      {.name = "toolkit cannot start",
       .init = core::Fail("no console"),
       .answer = yes,
       .status = 1,
       .err = kAnnouncement + "Failed to initialize ui: no console"},
      {.name = "forced",
       .force = true,
       .init = core::Fail("never asked"),
       .answer = no,
       .out = "OK\n",
       .err = kAnnouncement,
       .sent = {kRestore}},
      {.name = "restore point checked before anything else",
       .restorePoint = "latest",
       .infoStatus = 404,
       .answer = yes,
       .status = 1,
       .err = "this version of the kovo api does not support incremental recovery or "
              "point-in-time recovery\n",
       .sent = {info}},
      {.name = "restore point accepted, then asked",
       .restorePoint = "latest",
       .answer = no,
       .err = cancelled,
       .sent = {info},
       .asked = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row so that recorded requests and questions do not carry over.
    Host host;
    FakeHTTP http;
    http.infoStatus = c.infoStatus;
    ScriptedConfirmation confirmation;
    confirmation.init = c.init;
    confirmation.answer = c.answer;
    std::ostringstream out, err;
    // Holds references to the streams and the confirmation, so these must be declared first and
    // outlive it.
    const DriverIO io{out, err, confirmation, {}};
    const cf::Metadata metadata{"acme", "dev", "alice", "bearer secret"};

    const int status =
        restore(metadata, host.client, http, "my-db", "b-1", c.force, c.restorePoint, "", io);

    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    // Compares the whole list: an empty one in the declined, interrupted and failed rows shows
    // that nothing was sent before the answer.
    EXPECT_EQ(http.sent, c.sent);
    EXPECT_EQ(static_cast<int>(confirmation.asked.size()), c.asked);
    // Runs zero times when nothing was asked; the count above covers that case.
    for (const std::string& q : confirmation.asked) {
      EXPECT_EQ(q, "Really restore the service instance my-db?");
    }
    // Checked apart from the question count, since Init could run without a question following.
    if (c.force) {
      EXPECT_EQ(confirmation.inits, 0);
    }
  }
}

// What Run does with no words at all: the parser asks for a subcommand.
TEST(RunPlugin, EmptyArgumentListAsksForASubcommand) {
  // Hides the outer Host inside this test. The org, space, user, token and command calls go to the
  // fake connection, which records them for the check at the end; the other overrides give fixed
  // answers and leave no trace there.
  class Host : public rpc::PluginHost {
   public:
    cf::FakeCliConnection cf;
    core::Status Reach() override { return {}; }
    core::Result<bool> IsSSLDisabled() override { return false; }
    core::Result<bool> IsMinCliVersion(const std::string&) override { return true; }
    core::Result<bool> SetPluginMetadata(const rpc::PluginMetadata&) override { return true; }
    core::Result<std::string> AccessToken() override { return cf.AccessToken(); }
    core::Result<std::vector<std::string>> CliCommandWithoutTerminalOutput(
        const std::vector<std::string>& args) override {
      return cf.CliCommandWithoutTerminalOutput(args);
    }
    core::Result<cf::OrgFields> GetCurrentOrg() override { return cf.GetCurrentOrg(); }
    core::Result<cf::SpaceFields> GetCurrentSpace() override { return cf.GetCurrentSpace(); }
    core::Result<std::string> Username() override { return cf.Username(); }
  } host;
  ScriptedConfirmation confirmation;
  std::ostringstream out, err;
  // Counts the HTTP clients made; the factory below captures it by reference, so it must outlive
  // env.
  int clients = 0;
  const RunEnvironment env{"/plugins/kovo", 80,
                           [&clients](bool, bool) -> std::unique_ptr<http::HTTPClient> {
                             ++clients;
                             return std::make_unique<FakeHTTP>();
                           },
                           DriverIO{out, err, confirmation, {}}};

  // The empty braces are the argument list, without even a subcommand name.
  EXPECT_EQ(RunPlugin(host, {}, env), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "Please specify one command of: backup, get-status, list-backups, marketplace or "
            "restore\n");
  // The run must fail before the client factory is called.
  EXPECT_EQ(clients, 0);
  // Matches the calls exactly and in order: org, space, user and token are fetched even though the
  // run then ends with a request for a subcommand. Moving the parsing ahead of them would fail
  // here.
  EXPECT_THAT(host.cf.calls,
              ElementsAre(ElementsAre("GetCurrentOrg"), ElementsAre("GetCurrentSpace"),
                          ElementsAre("Username"), ElementsAre("AccessToken")));
}

}  // namespace
}  // namespace shell
