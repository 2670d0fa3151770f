/*
 * Checks the platform client's reads on API v2 against a fake host that gives scripted answers and
 * records the calls made to it. A test sets the fake's fields or its answers by command or path,
 * builds a client on it, runs an operation and compares the value or the exact error text. The
 * recorded calls then show the order of reads and that a failure stops the ones after it. The
 * shared constants form a chain: the instance document names the offering's GUID and the plan's
 * path, which the client follows to the other two paths.
 */
#include "cli/cf/platform_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cf/testing/fake_cli_connection.h"
#include "cli/json/json.h"
#include "cli/json/testing/tree.h"

namespace cf {
namespace {

using ::testing::ElementsAre;
using Args = FakeCliConnection::Args;

const std::string kInstancePath = "/v2/service_instances/inst-guid";
// The two reads use this differently: service_guid is put into a path, giving kServicePath, while
// service_plan_url is used as it stands and so equals kPlanPath. Change a value here and the
// matching constant must follow.
const std::string kInstance =
    R"({"entity":{"service_guid":"svc-guid","service_plan_url":"/v2/service_plans/plan-guid"}})";
const std::string kServicePath = "/v2/services/svc-guid";
const std::string kPlanPath = "/v2/service_plans/plan-guid";
// Holds the GUID of the current space. LastPageMarkers sets no space, so it relies on the fake's
// default having this same GUID.
const std::string kFirstPage = "/v2/spaces/space-guid/services";

// The cause the JSON reader gives for a text, for messages that carry it.
std::string WholeCause(const std::string& text) {
  // Taking the cause from the parser keeps the expected messages right when its wording changes;
  // what the tests pin is the client's text around it.
  auto parsed = json::ParseWhole(text);
  return parsed.ok() ? "" : parsed.error().message;
}

// The message of a failed read; a marker no expected message matches when it
// did not fail.
template <class T>
std::string Failure(const core::Result<T>& result) {
  return result.ok() ? "(no failure)" : result.error().message;
}

TEST(GetMetadataTest, GivesNamesUserAndTokenAskingInOrder) {
  FakeCliConnection host;
  host.org = OrgFields{"org-guid", ""};  // an empty name is not refused
  host.space = SpaceFields{"space-guid", "dev"};
  Client client = NewClient(host);

  auto metadata = client.GetMetadata();

  ASSERT_TRUE(metadata.ok()) << metadata.error().message;
  EXPECT_EQ(metadata->Org, "");
  EXPECT_EQ(metadata->Space, "dev");
  EXPECT_EQ(metadata->User, "admin");
  EXPECT_EQ(metadata->Token, "bearer secret");
  // A strict list: a repeated question or another order fails the test even if the four values are
  // right.
  EXPECT_THAT(host.calls, ElementsAre(Args{"GetCurrentOrg"}, Args{"GetCurrentSpace"},
                                      Args{"Username"}, Args{"AccessToken"}));
}

// The call count tells where the client stopped. An empty user is refused after the host has
// answered, so it counts 3 calls just as a failing user does, and the token is not asked for.
TEST(GetMetadataTest, FailureStopsAtTheFailingStep) {
  struct Case {
    std::string name;
    void (*setup)(FakeCliConnection&);
    std::string message;
    size_t hostCalls;
  };
  // The host's own failures come through with nothing added; the two "is empty" texts are the
  // client's.
  const std::vector<Case> cases = {
      {"org fails", [](FakeCliConnection& h) { h.org = core::Fail("no org targeted"); },
       "no org targeted", 1},
      {"space fails", [](FakeCliConnection& h) { h.space = core::Fail("no space targeted"); },
       "no space targeted", 2},
      {"user fails", [](FakeCliConnection& h) { h.user = core::Fail("not logged in"); },
       "not logged in", 3},
      {"user empty", [](FakeCliConnection& h) { h.user = std::string(); }, "username is empty", 3},
      {"token fails", [](FakeCliConnection& h) { h.token = core::Fail("token expired"); },
       "token expired", 4},
      {"token empty", [](FakeCliConnection& h) { h.token = std::string(); },
       "access token is empty", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCliConnection host;
    c.setup(host);
    auto metadata = NewClient(host).GetMetadata();
    ASSERT_FALSE(metadata.ok());
    EXPECT_EQ(metadata.error().message, c.message);
    EXPECT_EQ(host.calls.size(), c.hostCalls);
  }
}

TEST(GetServiceInstanceGUIDTest, TakesTheFirstLineUnchanged) {
  struct Case {
    FakeCliConnection::Lines lines;
    std::string guid;
  };
  // Nothing is trimmed or checked: the blanks round the GUID stay, and a later line "FAILED" does
  // not turn the answer into a failure. An empty first line is a success with an empty GUID; the
  // second line is not tried instead.
  const std::vector<Case> cases = {
      {{" inst-guid ", "FAILED", "Service instance not found"}, " inst-guid "},
      {{"", "inst-guid"}, ""},
  };
  for (const auto& c : cases) {
    FakeCliConnection host;
    host.Answer({"service", "My DB", "--guid"}, c.lines);
    auto guid = NewClient(host).GetServiceInstanceGUID("My DB");
    ASSERT_TRUE(guid.ok()) << guid.error().message;
    EXPECT_EQ(*guid, c.guid);
    EXPECT_THAT(host.calls, ElementsAre(Args{"service", "My DB", "--guid"}));
  }
}

TEST(GetServiceInstanceGUIDTest, Failures) {
  struct Case {
    core::Result<FakeCliConnection::Lines> answer;
    std::string message;
  };
  // No lines at all is a failure, unlike an empty first line. Both failures carry the same prefix,
  // so a caller sees which step failed.
  const std::vector<Case> cases = {
      {core::Fail("Error executing cli core command"),
       "failed to get service-instance guid: Error executing cli core command"},
      {FakeCliConnection::Lines{}, "failed to get service-instance guid: the host gave no output"},
  };
  for (const auto& c : cases) {
    FakeCliConnection host;
    host.Answer({"service", "db", "--guid"}, c.answer);
    auto guid = NewClient(host).GetServiceInstanceGUID("db");
    ASSERT_FALSE(guid.ok());
    EXPECT_EQ(guid.error().message, c.message);
  }
}

TEST(GetServiceMetadataTest, ReadsInstanceThenOffering) {
  FakeCliConnection host;
  // Lines joined with nothing between them: a line end put back inside the
  // string would make it invalid JSON. Text after the instance is ignored.
  host.Curl(kInstancePath, FakeCliConnection::Lines{R"({"entity":{"service_guid":"svc-)",
                                                    R"(guid"}})", "trailing text"});
  // Member names are matched whatever their letter case, hence "Entity" and "LABEL". The member
  // extra is a string that holds JSON: its inner quotes are escaped in the answer, and one
  // decoding gives {"kovo":true}, which is handed on as text.
  host.Curl(kServicePath,
            FakeCliConnection::Lines{"{\"Entity\": {\"LABEL\": \"postgres\",",
                                     R"("unique_id": "pg-id", "extra": "{\"kovo\":true}",)",
                                     R"("tags": []}, "metadata": {"guid": "svc-guid"}})"});

  auto service = NewClient(host).GetServiceMetadata("inst-guid");

  ASSERT_TRUE(service.ok()) << service.error().message;
  EXPECT_EQ(service->Service.Name, "postgres");
  EXPECT_EQ(service->Service.UniqueID, "pg-id");
  EXPECT_EQ(service->Service.Extra, R"({"kovo":true})");
  EXPECT_THAT(host.calls, ElementsAre(Args{"curl", kInstancePath}, Args{"curl", kServicePath}));
}

TEST(GetServicePlanTest, ReadsInstanceAnewAndPlanPathAsGiven) {
  FakeCliConnection host;
  // Neither the GUID nor the plan path is escaped or cleaned.
  const std::string instancePath = "/v2/service_instances/a b/../c?d";
  const std::string planPath = "/v2/service_plans/p 1/./x?q=a b";
  host.Curl(instancePath,
            FakeCliConnection::Lines{R"({"entity":{"service_plan_url":")" + planPath + "\"}}"});
  host.Curl(planPath, FakeCliConnection::Lines{R"({"entity":{"unique_id":"plan-id"}})"});
  Client client = NewClient(host);

  auto first = client.GetServicePlan("a b/../c?d");
  // The same client reads both resources again: four curls for two calls. Under v2 nothing is
  // remembered, in contrast to v3.
  auto second = client.GetServicePlan("a b/../c?d");

  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(first->Entity.UniqueID, "plan-id");
  EXPECT_THAT(host.calls, ElementsAre(Args{"curl", instancePath}, Args{"curl", planPath},
                                      Args{"curl", instancePath}, Args{"curl", planPath}));
}

// Both reads start from the instance, then read the offering or the plan it
// names; an instance failure reads the same in both.
TEST(ServiceReadsTest, Failures) {
  // Bit flags, so that one row can serve both reads: kBoth is 1 | 2 = 3, which has a bit in common
  // with either read, while kOffering & kPlan is 0 and makes the loop below skip the read that a
  // row does not cover.
  enum Read { kOffering = 1, kPlan = 2, kBoth = kOffering | kPlan };
  struct Case {
    std::string name;
    Read reads;
    core::Result<FakeCliConnection::Lines> instance;
    core::Result<FakeCliConnection::Lines> second;  // the offering's or the plan's answer
    std::string message;
  };
  // A complete document followed by more text. The offering and the plan must be the whole answer,
  // while text after the instance is let pass.
  const std::string trailingOffering = R"({"entity":{}} {})";
  const std::string trailingPlan = R"({"entity":{"unique_id":"plan-id"}}])";
  // The wordings differ by read and are compared to the letter: an empty instance gives "EOF", an
  // empty offering or plan "unexpected end of JSON input"; the offering's messages have " err: "
  // where the others have a colon; a failed plan curl names the instance and not the path. Two
  // empty lines join to an empty text and so count as no output.
  const std::vector<Case> cases = {
      {"instance curl fails", kBoth, core::Fail("Error executing cli core command"),
       FakeCliConnection::Lines{"{}"},
       "failed to get " + kInstancePath + ": Error executing cli core command"},
      {"instance empty", kBoth, FakeCliConnection::Lines{}, FakeCliConnection::Lines{"{}"},
       "failed to unmarshal response " + kInstancePath + ": EOF"},
      {"instance empty line", kOffering, FakeCliConnection::Lines{"", ""},
       FakeCliConnection::Lines{"{}"}, "failed to unmarshal response " + kInstancePath + ": EOF"},
      {"offering curl fails", kOffering, FakeCliConnection::Lines{kInstance},
       core::Fail("something completely unexpected happened"),
       "failed to get " + kServicePath + " err: something completely unexpected happened"},
      {"offering empty", kOffering, FakeCliConnection::Lines{kInstance}, FakeCliConnection::Lines{},
       "failed to unmarshal response " + kServicePath + " err: unexpected end of JSON input"},
      {"offering with trailing text", kOffering, FakeCliConnection::Lines{kInstance},
       FakeCliConnection::Lines{trailingOffering},
       "failed to unmarshal response " + kServicePath + " err: " + WholeCause(trailingOffering)},
      {"plan curl fails", kPlan, FakeCliConnection::Lines{kInstance},
       core::Fail("Error executing cli core command"),
       "failed to get service plan belonging to service instance inst-guid: Error executing cli "
       "core command"},
      {"plan empty", kPlan, FakeCliConnection::Lines{kInstance}, FakeCliConnection::Lines{""},
       "failed to unmarshal response " + kPlanPath + ": unexpected end of JSON input"},
      {"plan with trailing text", kPlan, FakeCliConnection::Lines{kInstance},
       FakeCliConnection::Lines{trailingPlan},
       "failed to unmarshal response " + kPlanPath + ": " + WholeCause(trailingPlan)},
  };
  for (const auto& c : cases) {
    for (const Read read : {kOffering, kPlan}) {
      if (!(c.reads & read)) continue;
      SCOPED_TRACE(c.name + (read == kOffering ? " (offering)" : " (plan)"));
      FakeCliConnection host;
      host.Curl(kInstancePath, c.instance);
      host.Curl(read == kOffering ? kServicePath : kPlanPath, c.second);
      Client client = NewClient(host);
      EXPECT_EQ(read == kOffering ? Failure(client.GetServiceMetadata("inst-guid"))
                                  : Failure(client.GetServicePlan("inst-guid")),
                c.message);
    }
  }
}

std::string Offering(const std::string& label) {
  // Offering("pg") gives {"entity":{"label":"pg","unique_id":"pg-id"}}. The label is not escaped,
  // so it must not hold quotes or backslashes.
  return R"({"entity":{"label":")" + label + R"(","unique_id":")" + label + R"(-id"}})";
}

std::vector<std::string> Labels(const std::vector<SpaceService>& services) {
  std::vector<std::string> labels;
  for (const auto& s : services) labels.push_back(s.Name);
  return labels;
}

TEST(ListSpaceServicesTest, FollowsNextUrlOverPages) {
  FakeCliConnection host;
  host.space = SpaceFields{"space-guid", "dev"};
  // The link's query, with its "&", must reach the host unchanged.
  const std::string second = "/v2/spaces/space-guid/services?order-direction=asc&page=2";
  const std::string third = "/v2/spaces/space-guid/services?page=3";
  host.Curl(kFirstPage, FakeCliConnection::Lines{R"({"total_pages":3,"resources":[)",
                                                 Offering("redis") + "," + Offering("pg"),
                                                 R"(],"next_url":")" + second + "\"}"});
  // An empty page in the middle does not end the list, since next_url decides that and not the
  // number of resources.
  host.Curl(second, FakeCliConnection::Lines{R"({"resources":[],"next_url":")" + third + "\"}"});
  host.Curl(third, FakeCliConnection::Lines{R"({"Resources":[)" + Offering("mysql") +
                                            R"(],"next_url":null})"});

  auto services = NewClient(host).ListSpaceServices();

  ASSERT_TRUE(services.ok()) << services.error().message;
  EXPECT_THAT(Labels(*services), ElementsAre("redis", "pg", "mysql"));
  EXPECT_EQ((*services)[1].UniqueID, "pg-id");
  EXPECT_THAT(host.calls, ElementsAre(Args{"GetCurrentSpace"}, Args{"curl", kFirstPage},
                                      Args{"curl", second}, Args{"curl", third}));
}

TEST(ListSpaceServicesTest, LastPageMarkers) {
  // Three ways to say there is no further page: null, an empty string, and no next_url member at
  // all, where the tail merely closes the object.
  for (const std::string tail : {R"(,"next_url":null})", R"(,"next_url":""})", "}"}) {
    SCOPED_TRACE(tail);
    FakeCliConnection host;
    host.Curl(kFirstPage,
              FakeCliConnection::Lines{R"({"resources":[)" + Offering("pg") + "]" + tail});
    auto services = NewClient(host).ListSpaceServices();
    ASSERT_TRUE(services.ok()) << services.error().message;
    EXPECT_THAT(Labels(*services), ElementsAre("pg"));
    // One question for the space and one page read.
    EXPECT_EQ(host.calls.size(), 2u);
  }
}

TEST(ListSpaceServicesTest, Failures) {
  const std::string second = "/v2/spaces/space-guid/services?page=2";
  // A good first page whose offering must not come back when the second page fails: the list is
  // given whole or not at all.
  const std::string toSecond =
      R"({"resources":[{"entity":{"label":"pg"}}],"next_url":")" + second + "\"}";
  const std::string trailing = R"({"resources":[]}x)";
  struct Case {
    std::string name;
    core::Result<SpaceFields> space;
    std::vector<std::pair<std::string, core::Result<FakeCliConnection::Lines>>> pages;
    std::string message;
  };
  // Pages already read are remembered beyond the last one: in "pages link back" the second page
  // names the first, and the client stops with an error where it would otherwise loop for ever. A
  // next_url is checked before it is used, since it becomes an argument of the host's curl
  // command, where "--output=x" could be taken as an option.
  const std::vector<Case> cases = {
      {"space fails", core::Fail("no space targeted"), {}, "no space targeted"},
      {"second page curl fails",
       SpaceFields{"space-guid", "dev"},
       {{kFirstPage, FakeCliConnection::Lines{toSecond}},
        {second, core::Fail("Error executing cli core command")}},
       "Error executing cli core command"},
      {"page empty",
       SpaceFields{"space-guid", "dev"},
       {{kFirstPage, FakeCliConnection::Lines{}}},
       "error unmarshaling " + kFirstPage + " response: unexpected end of JSON input"},
      {"page with trailing text",
       SpaceFields{"space-guid", "dev"},
       {{kFirstPage, FakeCliConnection::Lines{toSecond}},
        {second, FakeCliConnection::Lines{trailing}}},
       "error unmarshaling " + second + " response: " + WholeCause(trailing)},
      {"page links to itself",
       SpaceFields{"space-guid", "dev"},
       {{kFirstPage, FakeCliConnection::Lines{R"({"next_url":")" + kFirstPage + "\"}"}}},
       "next_url " + kFirstPage + " repeats a page already read"},
      {"pages link back",
       SpaceFields{"space-guid", "dev"},
       {{kFirstPage, FakeCliConnection::Lines{toSecond}},
        {second, FakeCliConnection::Lines{R"({"next_url":")" + kFirstPage + "\"}"}}},
       "next_url " + kFirstPage + " repeats a page already read"},
      {"link is an option",
       SpaceFields{"space-guid", "dev"},
       {{kFirstPage, FakeCliConnection::Lines{R"({"next_url":"--output=x"})"}}},
       "error unmarshaling " + kFirstPage +
           R"( response: next_url "--output=x" is not a path on the API)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCliConnection host;
    host.space = c.space;
    for (const auto& [path, answer] : c.pages) host.Curl(path, answer);
    auto services = NewClient(host).ListSpaceServices();
    ASSERT_FALSE(services.ok());
    EXPECT_EQ(services.error().message, c.message);
  }
}

}  // namespace
}  // namespace cf
