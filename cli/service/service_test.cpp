/*
 * Runs InfoFromCF against a scripted host connection and checks the resolved Info or the full
 * error text, together with the commands that reached the host. Host loads one answer for each v2
 * command before the client is used, and a test may replace an answer before it makes the call.
 * The comparison of the recorded calls pins their order and number, so an added, dropped or
 * reordered request fails here even when the result stays right. The last test scripts its own
 * connection, because there the v2 lookup fails and the v3 requests take over.
 */
#include "cli/service/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cf/platform_client.h"
#include "cli/cf/testing/fake_cli_connection.h"
#include "cli/json/json.h"

namespace service {
namespace {

using ::testing::ElementsAre;
using Args = cf::FakeCliConnection::Args;
using Lines = cf::FakeCliConnection::Lines;

// The trailing blank appears in the expected messages as "My DB : " and in the v3 list query as
// "My%20DB%20", so trimming the name at any step would break these expectations.
const std::string kName = "My DB ";  // passed on with its blank and letter case
const Args kGuidQuery = {"service", kName, "--guid"};
const std::string kInstancePath = "/v2/service_instances/inst-guid";
const std::string kServicePath = "/v2/services/svc-guid";
const std::string kPlanPath = "/v2/service_plans/plan-guid";
// The instance path occurs twice because the offering lookup and the plan lookup each read the
// instance for themselves. The list is compared as a whole, order included.
const std::vector<Args> kFiveCommands = {kGuidQuery,
                                         {"curl", kInstancePath},
                                         {"curl", kServicePath},
                                         {"curl", kInstancePath},
                                         {"curl", kPlanPath}};

// A host that resolves kName to an offering labelled "postgres" whose
// catalog extension is the JSON value `extra` (a string literal or null).
struct Host {
  // Must stay declared before the client: members are initialized in declaration order, and the
  // client is built from this connection.
  cf::FakeCliConnection connection;
  cf::Client client = cf::NewClient(connection);

  // The extra text is spliced into the offering document unquoted, so it has to be a complete JSON
  // value by itself, such as null or the result of Extra.
  explicit Host(const std::string& extra) {
    connection.Answer(kGuidQuery, Lines{"inst-guid"});
    // The document is spread over two output lines, neither of which is valid JSON alone, so this
    // also checks that the client joins the lines before decoding.
    connection.Curl(kInstancePath, Lines{R"({"entity":{"service_guid":"svc-guid",)",
                                         R"("service_plan_url":")" + kPlanPath + "\"}}"});
    connection.Curl(kServicePath, Lines{R"({"entity":{"label":"postgres","unique_id":"pg-id",)",
                                        R"("extra":)" + extra + "}}"});
    connection.Curl(kPlanPath, Lines{R"({"entity":{"unique_id":"plan-id"}})"});
  }
};

// The extension document as the API carries it: a JSON string.
std::string Extra(const std::string& document) {
  // Escaping comes first, then the outer quotes, so {"a":1} turns into "{\"a\":1}". An empty
  // document gives an empty JSON string, which is a different case from the bare null used below.
  return "\"" + json::EscapeString(document) + "\"";
}

TEST(InfoFromCFTest, ResolvesWithFiveHostCommands) {
  // The upper-case scheme has to come back in lower case while host, port and path stay as
  // written, and the unrelated member "x" must not disturb the decoding.
  Host host(Extra(R"({"kovo":true,"kovoAPI":"HTTPS://kovo.example.com:8443/api/v1","x":[1]})"));

  auto info = InfoFromCF(kName, host.client);

  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info->Name, kName);
  EXPECT_EQ(info->GUID, "inst-guid");
  EXPECT_EQ(info->ServiceUniqueID, "pg-id");
  EXPECT_EQ(info->PlanUniqueID, "plan-id");
  // An assertion rather than an expectation, since the lines after it dereference the pointer.
  ASSERT_NE(info->KovoApiUrl, nullptr);
  EXPECT_EQ(info->KovoApiUrl->Scheme, "https");
  EXPECT_EQ(info->KovoApiUrl->Host, "kovo.example.com:8443");
  EXPECT_EQ(info->KovoApiUrl->Path, "/api/v1");
  EXPECT_EQ(host.connection.calls, kFiveCommands);
}

// Support needs a JSON object whose "kovo" is the boolean true: the string "true", null, an array
// around the object and text that is not JSON all count as unsupported, not as decoding failures.
// Member names match whatever their letter case.
TEST(InfoFromCFTest, CatalogExtension) {
  const std::string unsupported = R"(service "postgres" does not support backups)";
  // The URL parser accepts an empty text, so the cause "empty URL" has to come from a separate
  // check. A missing kovoAPI and one that is a number both end up here, shown as "".
  const std::string emptyUrl =
      R"(service "postgres" does not have a valid kovoAPI URL "": empty URL)";
  struct Case {
    std::string extra;    // JSON value of "extra"
    std::string message;  // empty when the resolution succeeds
  };
  const std::vector<Case> cases = {
      {Extra(""), unsupported},
      {"null", unsupported},
      {Extra("kovo: true"), unsupported},
      {Extra(R"([{"kovo":true,"kovoAPI":"https://k"}])"), unsupported},
      {Extra(R"({"kovo":"true","kovoAPI":"https://k"})"), unsupported},
      {Extra(R"({"kovo":null,"kovoAPI":"https://k"})"), unsupported},
      {Extra(R"({"kovo":true})"), emptyUrl},
      {Extra(R"({"kovo":true,"kovoAPI":8443})"), emptyUrl},
      {Extra(R"({"kovo":true,"kovoAPI":":8443/api"})"),
       R"(service "postgres" does not have a valid kovoAPI URL ":8443/api": parse ":8443/api": )"
       "missing protocol scheme"},
      {Extra(R"({"KOVO":true,"kovoAPI":"https://k"})"), ""},
      {Extra(R"({"Kovo":true,"KOVOAPI":"https://k"})"), ""},
  };
  for (const auto& c : cases) {
    // Adds the row's JSON to each failure message, which otherwise would not tell which row broke.
    SCOPED_TRACE(c.extra);
    Host host(c.extra);
    auto info = InfoFromCF(kName, host.client);
    if (c.message.empty()) {
      ASSERT_TRUE(info.ok()) << info.error().message;
      // Rendering gives back the written text: no slash is added after the host when the path is
      // empty.
      EXPECT_EQ(info->KovoApiUrl->String(), "https://k");
    } else {
      ASSERT_FALSE(info.ok());
      EXPECT_EQ(info.error().message, c.message);
    }
    // The plan is read before the extension is examined.
    EXPECT_EQ(host.connection.calls, kFiveCommands);
  }
}

// Without a scheme the parser takes "api/v1" as a relative path and cuts off query and fragment as
// usual. A successful Info therefore does not promise that its URL has a scheme or a host.
TEST(InfoFromCFTest, RelativeKovoApiIsAccepted) {
  Host host(Extra(R"({"kovo":true,"kovoAPI":"api/v1?x=1#top"})"));

  auto info = InfoFromCF(kName, host.client);

  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info->KovoApiUrl->Scheme, "");
  EXPECT_EQ(info->KovoApiUrl->Host, "");
  EXPECT_EQ(info->KovoApiUrl->Path, "api/v1");
  EXPECT_EQ(info->KovoApiUrl->RawQuery, "x=1");
  EXPECT_EQ(info->KovoApiUrl->Fragment, "top");
}

// Breaks one host command per row and checks that the outer message names the instance, that the
// inner one names the failed request, and that nothing is sent afterwards.
TEST(InfoFromCFTest, StepFailuresNameTheInstance) {
  const std::string hostFailure = "Error executing cli core command";
  struct Case {
    std::string name;
    Args failing;     // the command that fails
    // Needed because the instance path is requested twice: failing call 1 breaks the offering
    // lookup, failing call 2 the plan lookup.
    int failingCall;  // which of its calls fails (1 = the first)
    std::string message;
    // Counts the failing command too, so 3 means two successes followed by the failure.
    size_t hostCalls;
  };
  // The rows follow the order of the commands. Both instance reads fail with the same inner text,
  // and only the outer "service metadata" or "service plan" tells them apart.
  const std::vector<Case> cases = {
      {"guid query", kGuidQuery, 1,
       "failed to get service instance guid for service instance My DB : failed to get "
       "service-instance guid: " +
           hostFailure,
       1},
      {"instance for the offering",
       {"curl", kInstancePath},
       1,
       "failed to get service metadata belonging to service instance My DB : failed to get " +
           kInstancePath + ": " + hostFailure,
       2},
      {"offering",
       {"curl", kServicePath},
       1,
       "failed to get service metadata belonging to service instance My DB : failed to get " +
           kServicePath + " err: " + hostFailure,
       3},
      {"instance for the plan",
       {"curl", kInstancePath},
       2,
       "failed to get service plan belonging to service instance My DB : failed to get " +
           kInstancePath + ": " + hostFailure,
       4},
      {"plan",
       {"curl", kPlanPath},
       1,
       "failed to get service plan belonging to service instance My DB : failed to get service "
       "plan belonging to service instance inst-guid: " +
           hostFailure,
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(Extra(R"({"kovo":true,"kovoAPI":"https://k"})"));
    // A reference into the scripted answers, so the edits below change what the host replies. With
    // failingCall 2 the list becomes the good answer followed by the failure; with 1 the only
    // answer is replaced.
    auto& answers = host.connection.answers[c.failing];
    // The first answer repeats up to the failing call.
    while (static_cast<int>(answers.size()) < c.failingCall) answers.push_back(answers.front());
    answers.back() = core::Fail(hostFailure);

    auto info = InfoFromCF(kName, host.client);

    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().message, c.message);
    EXPECT_EQ(host.connection.calls.size(), c.hostCalls);
  }
}

TEST(InfoFromCFTest, DecodingCausesAreNested) {
  Host host(Extra(R"({"kovo":true,"kovoAPI":"https://k"})"));
  // The command succeeds but prints nothing. That must surface as a decoding failure with the
  // request path in it, not as a plan without an identifier.
  host.connection.answers[{"curl", kPlanPath}] = {Lines{}};

  auto info = InfoFromCF(kName, host.client);

  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().message,
            "failed to get service plan belonging to service instance My DB : failed to "
            "unmarshal response " +
                kPlanPath + ": unexpected end of JSON input");
}

// Without API v2: the failed "service" command, the v3 list of the name and
// one plan read that includes the offering.
TEST(InfoFromCFTest, WithoutV2ResolvesWithThreeHostCommands) {
  // Blanks in the name are written as "%20", not as the "+" that QueryEscape would give. The space
  // GUID comes from the GetCurrentSpace call expected below.
  const std::string listPath = "/v3/service_instances?names=My%20DB%20&space_guids=space-guid";
  const std::string planPath = "/v3/service_plans/plan-guid?include=service_offering";
  const std::string instance =
      R"({"resources":[{"guid":"inst-guid","name":"My DB ","type":"managed","relationships":)"
      R"({"service_plan":{"data":{"guid":"plan-guid"}}}}]})";
  // The "%s" marks where each row's metadata goes. Here the metadata is a JSON object in place,
  // whereas the v2 "extra" is a string holding a document.
  const std::string plan =
      R"({"guid":"plan-guid","broker_catalog":{"id":"plan-id"},"relationships":)"
      R"({"service_offering":{"data":)"
      R"({"guid":"o"}}},"included":{"service_offerings":[{"guid":"o","name":"postgres",)"
      R"("broker_catalog":{"id":"pg-id","metadata":%s}}]}})";
  const std::string supported = R"({"kovo":true,"kovoAPI":"https://k"})";
  const std::string userProvided =
      R"({"resources":[{"guid":"inst-guid","name":"My DB ","type":"user-provided"}]})";
  const std::string v3Error = R"({"errors":[{"title":"CF-NotAuthorized","detail":"no"}]})";
  // Works on a copy so that the template keeps its marker for the next row. The marker must be
  // present, since replace throws when find returns npos.
  const auto withMetadata = [&plan](const std::string& metadata) {
    std::string text = plan;
    return text.replace(text.find("%s"), 2, metadata);
  };
  struct Case {
    std::string name;
    std::string instanceList;
    std::string planAnswer;
    std::string message;  // empty when the resolution succeeds
    // False only for the user-provided instance, which has no plan to read, so the lookup has to
    // stop after the list.
    bool planRead;
  };
  // The "plan error document" row covers a command that succeeds but carries an errors document:
  // its title and detail must become the failure, not an empty plan.
  const std::vector<Case> cases = {
      {"supported", instance, withMetadata(supported), "", true},
      {"metadata null", instance, withMetadata("null"),
       R"(service "postgres" does not support backups)", true},
      {"user-provided", userProvided, withMetadata(supported),
       "failed to get service metadata belonging to service instance My DB : service instance "
       "My DB  is user-provided: it has no service plan and no lifecycle API",
       false},
      {"plan error document", instance, v3Error,
       "failed to get service metadata belonging to service instance My DB : failed to get " +
           planPath + ": Cloud Controller error CF-NotAuthorized: no",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cf::FakeCliConnection connection;
    cf::Client client = cf::NewClient(connection);
    // The failed first command is what sends the lookup to v3. No v2 curl request is scripted, and
    // the expected calls hold none.
    connection.Answer(kGuidQuery,
                      core::Fail("Server error, status code: 404, error code: 0, message: "));
    connection.Curl(listPath, Lines{c.instanceList});
    connection.Curl(planPath, Lines{c.planAnswer});

    auto info = InfoFromCF(kName, client);

    if (c.message.empty()) {
      ASSERT_TRUE(info.ok()) << info.error().message;
      EXPECT_EQ(info->GUID, "inst-guid");
      EXPECT_EQ(info->ServiceUniqueID, "pg-id");
      EXPECT_EQ(info->PlanUniqueID, "plan-id");
      EXPECT_EQ(info->KovoApiUrl->String(), "https://k");
    } else {
      ASSERT_FALSE(info.ok());
      EXPECT_EQ(info.error().message, c.message);
    }
    // The space is asked for after the failed command and before the list, whose query needs its
    // GUID.
    std::vector<Args> calls = {kGuidQuery, {"GetCurrentSpace"}, {"curl", listPath}};
    if (c.planRead) calls.push_back({"curl", planPath});
    EXPECT_EQ(connection.calls, calls);
  }
}

}  // namespace
}  // namespace service
