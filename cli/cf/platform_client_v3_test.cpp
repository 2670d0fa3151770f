// The platform client on foundations whose API v2 is switched off or
// removed, and Cloud Controller error documents in every read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cf/platform_client.h"
#include "cli/cf/testing/fake_cli_connection.h"
#include "cli/cf/v3_query.h"

namespace cf {
namespace {

using ::testing::ElementsAre;
using Args = FakeCliConnection::Args;
using Lines = FakeCliConnection::Lines;

const std::string kName = "my db,1%";
const Args kGuidQuery = {"service", kName, "--guid"};
// The name encoded for the filter's list is my db%2C1%25; encoding that for the URL gives
// my%20db%252C1%2525. The API undoes the URL encoding first and then splits names at commas, so a
// comma encoded once would split the name in two. The query also needs the space GUID, which makes
// the client ask the host for the current space.
const std::string kListPath =
    "/v3/service_instances?names=my%20db%252C1%2525&space_guids=space-guid";
const std::string kInstanceV3Path = "/v3/service_instances/inst-guid";
const std::string kPlanV3Path = "/v3/service_plans/plan-guid?include=service_offering";
const std::string kInstancePath = "/v2/service_instances/inst-guid";
const std::string kServicePath = "/v2/services/svc-guid";
const std::string kPlanPath = "/v2/service_plans/plan-guid";
const std::string kInstance =
    R"({"entity":{"service_guid":"svc-guid","service_plan_url":"/v2/service_plans/plan-guid"}})";
const std::string kFirstPage = "/v2/spaces/space-guid/services";
const std::string kOfferingsPath = "/v3/service_offerings?space_guids=space-guid&per_page=5000";

// The signs that v2 is off come in two shapes: plain text in place of JSON, and a v2 error
// document with code 10000. kOff and kRemoved are what the host's own command reports in the same
// two situations.
const std::string kProxyText = "V2 endpoints disabled";
const std::string kUnknownRequest =
    R"({"code":10000,"description":"Unknown request","error_code":"CF-NotFound"})";
const std::string kOff = "Server error, status code: 404, error code: 0, message: ";
const std::string kRemoved =
    "Server error, status code: 404, error code: 10000, message: Unknown request";
// Differs from kUnknownRequest in its code: this is an answer about the request, and it must not
// move the client to v3.
const std::string kV2Error =
    R"({"description":"You are not authorized to perform the requested action",)"
    R"("error_code":"CF-NotAuthorized","code":10003})";
const std::string kV2ErrorText =
    "Cloud Controller error CF-NotAuthorized: You are not authorized to perform the requested "
    "action";
// Two errors in one document: both are reported, joined by "; " after a single lead, and the
// numeric codes are left out.
const std::string kV3Error =
    R"({"errors":[{"detail":"Service instance not found","title":"CF-ResourceNotFound","code":10010},)"
    R"({"detail":"second","title":"CF-Other","code":1}]})";
const std::string kV3ErrorText =
    "Cloud Controller error CF-ResourceNotFound: Service instance not found; CF-Other: second";

// Name and GUID go in unescaped, so they must be free of quotes and backslashes. An empty guid
// leaves the member in place with an empty string; to drop the member itself, the failure tests
// cut it out of the text.
std::string InstanceV3(const std::string& name, const std::string& guid, const std::string& plan) {
  std::string relationships = R"("space":{"data":{"guid":"space-guid"}})";
  if (!plan.empty()) relationships += R"(,"service_plan":{"data":{"guid":")" + plan + R"("}})";
  return R"({"guid":")" + guid + R"(","name":")" + name + R"(","type":"managed",)" +
         R"("relationships":{)" + relationships + R"(},"metadata":{"labels":{}}})";
}

std::string List(const std::string& resources) {
  // total_results stays 1 whatever is listed. Tests pass three resources or none, so the count
  // must not be what decides.
  return R"({"pagination":{"total_results":1,"next":null},"resources":[)" + resources + "]}";
}

// A plan read with its offering included; metadata is the JSON of the
// offering's broker_catalog member "metadata", or empty to leave it out.
std::string PlanV3(const std::string& metadata) {
  const std::string member = metadata.empty() ? "" : R"(,"metadata":)" + metadata;
  // The plan's offering is the second of the included ones. A client that took the first would
  // report "other" instead of "postgres"; it has to match the relationship's guid, off-guid. The
  // plan has catalog metadata of its own, which must not be taken for the offering's.
  return R"({"guid":"plan-guid","name":"small",)"
         R"("broker_catalog":{"id":"plan-id","metadata":{"bullets":[]}},)"
         R"("relationships":{"service_offering":{"data":{"guid":"off-guid"}}},)"
         R"("included":{"service_offerings":[)"
         R"({"guid":"other-guid","name":"other","broker_catalog":{"id":"other-id"}},)"
         R"({"guid":"off-guid","name":"postgres","broker_catalog":{"id":"pg-id")" +
         member + "}}]}}";
}

TEST(FilterValueTest, EscapesCommaAndPercentTwiceAndEverythingElseOnce) {
  // The first row shows the double encoding: "%" becomes %25 and then %2525. Letters, digits and
  // "-._~" stay. Other characters are encoded byte by byte with upper-case digits, so the two
  // bytes C3 A9 become %C3%A9, and the control byte 01 keeps its leading zero as %01.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"my db,1%", "my%20db%252C1%2525"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a+b/c?d&e=f#g\"", "a%2Bb%2Fc%3Fd%26e%3Df%23g%22"},
      {"\xC3\xA9\x01", "%C3%A9%01"},
      {"", ""},
  };
  for (const auto& [value, encoded] : cases) EXPECT_EQ(FilterValue(value), encoded) << value;
}

TEST(InstanceByNameTest, HostFailureThatMeansV2IsOffLeadsToTheV3List) {
  struct Case {
    std::string name;
    std::string hostFailure;
    core::Result<Lines> list;  // answer of kListPath
    std::string guid;          // expected GUID, or
    std::string message;       // the failure
  };
  const std::string exact = InstanceV3(kName, "inst-guid", "plan-guid");
  // A v3 answer that can be read decides the outcome, even if it is an error document or lacks the
  // name. When the list cannot be had at all, because curl fails or the answer is not JSON, the
  // host's first failure is reported instead. The entry "my db" is what a filter split at the
  // comma would ask for; it must not match either. An exact name without a GUID is an error and
  // not an empty GUID.
  const std::vector<Case> cases = {
      {"switched off", kOff, Lines{List(exact)}, "inst-guid", ""},
      {"removed", kRemoved, Lines{List(exact)}, "inst-guid", ""},
      // Only the exact name counts: the API may match in another letter case.
      {"exact name among others", kOff,
       Lines{List(InstanceV3("MY DB,1%", "upper", "p") + "," + InstanceV3("my db", "short", "p") +
                  "," + exact)},
       "inst-guid", ""},
      {"no such name", kOff, Lines{List(InstanceV3("MY DB,1%", "upper", "p"))}, "",
       "failed to get service-instance guid: Service instance my db,1% not found"},
      {"empty list", kRemoved, Lines{List("")}, "",
       "failed to get service-instance guid: Service instance my db,1% not found"},
      // An error document is the API's answer, in its own words.
      {"v3 error document", kOff, Lines{kV3Error}, "",
       "failed to get service-instance guid: failed to get " + kListPath + ": " + kV3ErrorText},
      {"v2 error document", kRemoved, Lines{kV2Error}, "",
       "failed to get service-instance guid: failed to get " + kListPath + ": " + kV2ErrorText},
      {"exact name without guid", kOff, Lines{List(InstanceV3(kName, "", "plan-guid"))}, "",
       "failed to get service-instance guid: failed to get " + kListPath +
           R"(: the answer gives no guid for service instance "my db,1%")"},
      {"not JSON", kOff, Lines{kProxyText}, "", "failed to get service-instance guid: " + kOff},
      {"curl fails", kRemoved, core::Fail("Error executing cli core command"), "",
       "failed to get service-instance guid: " + kRemoved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCliConnection host;
    host.Answer(kGuidQuery, core::Fail(c.hostFailure));
    host.Curl(kListPath, c.list);
    auto guid = NewClient(host).GetServiceInstanceGUID(kName);
    if (c.message.empty()) {
      ASSERT_TRUE(guid.ok()) << guid.error().message;
      EXPECT_EQ(*guid, c.guid);
    } else {
      ASSERT_FALSE(guid.ok());
      EXPECT_EQ(guid.error().message, c.message);
    }
    // The same three calls in every row, failures included: the list is asked for once and not
    // retried.
    EXPECT_THAT(host.calls,
                ElementsAre(kGuidQuery, Args{"GetCurrentSpace"}, Args{"curl", kListPath}));
  }
}

TEST(InstanceByNameTest, OtherHostFailuresAreTheHostsOwn) {
  // Near misses of the v2-off texts: a plain not-found, a 404 whose error code is neither 0 nor
  // 10000, and code 0 with status 500. Status and code have to agree before the client turns to
  // v3.
  for (const std::string failure :
       {"Service instance my db,1% not found",
        "Server error, status code: 404, error code: 40004, message: The app space could not be "
        "found: space-guid",
        "Server error, status code: 500, error code: 0, message: "}) {
    FakeCliConnection host;
    host.Answer(kGuidQuery, core::Fail(failure));
    auto guid = NewClient(host).GetServiceInstanceGUID(kName);
    ASSERT_FALSE(guid.ok());
    EXPECT_EQ(guid.error().message, "failed to get service-instance guid: " + failure);
    EXPECT_THAT(host.calls, ElementsAre(kGuidQuery));
  }
}

TEST(ResolutionV3Test, NameListThenOnePlanReadWithItsOffering) {
  FakeCliConnection host;
  host.Answer(kGuidQuery, core::Fail(kOff));
  host.Curl(kListPath, Lines{List(InstanceV3(kName, "inst-guid", "plan-guid"))});
  // The offering's metadata has blanks that must vanish, while member order and the number 2.0
  // must survive: the client writes the JSON out compactly but does not turn 2.0 into 2.
  host.Curl(kPlanV3Path,
            Lines{PlanV3(R"({"kovo": true, "kovoAPI": "https://x/v1", "n": [1, 2.0]})")});
  // One client for the three steps: it holds the turn to v3 and the instances and plans read, and
  // a new client would start with v2 again.
  Client client = NewClient(host);

  auto guid = client.GetServiceInstanceGUID(kName);
  ASSERT_TRUE(guid.ok()) << guid.error().message;
  auto service = client.GetServiceMetadata(*guid);
  ASSERT_TRUE(service.ok()) << service.error().message;
  auto plan = client.GetServicePlan(*guid);
  ASSERT_TRUE(plan.ok()) << plan.error().message;

  EXPECT_EQ(plan->Entity.UniqueID, "plan-id");
  EXPECT_EQ(service->Service.Name, "postgres");
  EXPECT_EQ(service->Service.UniqueID, "pg-id");
  EXPECT_EQ(service->Service.Extra, R"({"kovo":true,"kovoAPI":"https://x/v1","n":[1,2.0]})");
  // Four calls for three operations. The list entry already names the plan, so the instance is not
  // read by GUID; the plan read made for the metadata serves GetServicePlan as well. No v2 path is
  // tried, because the name lookup already found v2 off.
  EXPECT_THAT(host.calls, ElementsAre(kGuidQuery, Args{"GetCurrentSpace"}, Args{"curl", kListPath},
                                      Args{"curl", kPlanV3Path}));
}

TEST(ResolutionV3Test, OfferingMetadataNullAbsentOrObject) {
  // Null and an absent member, which the empty string stands for, both give an empty Extra,
  // whereas an empty object stays "{}".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", ""}, {"", ""}, {"{}", "{}"}, {R"({ "kovo" : false })", R"({"kovo":false})"}};
  for (const auto& [metadata, extra] : cases) {
    SCOPED_TRACE(metadata);
    FakeCliConnection host;
    host.Answer(kGuidQuery, core::Fail(kOff));
    host.Curl(kListPath, Lines{List(InstanceV3(kName, "inst-guid", "plan-guid"))});
    host.Curl(kPlanV3Path, Lines{PlanV3(metadata)});
    Client client = NewClient(host);
    // Needed first: it turns the client to v3 and leaves it the instance's plan, so that the next
    // call can read the plan at once.
    ASSERT_TRUE(client.GetServiceInstanceGUID(kName).ok());
    auto service = client.GetServiceMetadata("inst-guid");
    ASSERT_TRUE(service.ok()) << service.error().message;
    EXPECT_EQ(service->Service.Extra, extra);
  }
}

// A GUID from the host, then a v2 read that says v2 is off: the instance is
// read by its GUID from v3, then its plan with the offering, once for both
// operations.
TEST(ResolutionV3Test, V2ReadThatSaysOffLeadsToTheInstanceByGUID) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> v2;  // path -> answer
    std::vector<Args> metadataCalls;
  };
  // Blanks and line ends round the proxy text do not hide it. In the last row v2 goes off between
  // two reads: the instance already read from v2 is not reused, and the chain starts again at v3's
  // instance.
  const std::vector<Case> cases = {
      {"instance: proxy text",
       {{kInstancePath, "\n V2 endpoints disabled \n"}},
       {{"curl", kInstancePath}, {"curl", kInstanceV3Path}, {"curl", kPlanV3Path}}},
      {"instance: unknown request",
       {{kInstancePath, kUnknownRequest}},
       {{"curl", kInstancePath}, {"curl", kInstanceV3Path}, {"curl", kPlanV3Path}}},
      {"offering: unknown request",
       {{kInstancePath, kInstance}, {kServicePath, kUnknownRequest}},
       {{"curl", kInstancePath},
        {"curl", kServicePath},
        {"curl", kInstanceV3Path},
        {"curl", kPlanV3Path}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCliConnection host;
    for (const auto& [path, answer] : c.v2) host.Curl(path, Lines{answer});
    host.Curl(kInstanceV3Path, Lines{InstanceV3("db", "inst-guid", "plan-guid")});
    host.Curl(kPlanV3Path, Lines{PlanV3("{}")});
    Client client = NewClient(host);

    auto service = client.GetServiceMetadata("inst-guid");
    ASSERT_TRUE(service.ok()) << service.error().message;
    EXPECT_EQ(service->Service.Name, "postgres");
    EXPECT_EQ(host.calls, c.metadataCalls);
    auto plan = client.GetServicePlan("inst-guid");
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    EXPECT_EQ(plan->Entity.UniqueID, "plan-id");
    // Compared with the same list as before: the plan needs no further call, neither to v3 nor as
    // a new attempt at v2.
    EXPECT_EQ(host.calls, c.metadataCalls);
  }
}

TEST(ResolutionV3Test, PlanReadOfV2ThatSaysOff) {
  FakeCliConnection host;
  host.Curl(kInstancePath, Lines{kInstance});
  host.Curl(kPlanPath, Lines{kProxyText});
  host.Curl(kInstanceV3Path, Lines{InstanceV3("db", "inst-guid", "plan-guid")});
  host.Curl(kPlanV3Path, Lines{PlanV3("{}")});

  auto plan = NewClient(host).GetServicePlan("inst-guid");

  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->Entity.UniqueID, "plan-id");
  EXPECT_THAT(host.calls, ElementsAre(Args{"curl", kInstancePath}, Args{"curl", kPlanPath},
                                      Args{"curl", kInstanceV3Path}, Args{"curl", kPlanV3Path}));
}

// Both operations fail alike: one instance read and one plan read serve them.
// A resource without its identifier fails its read too: it would otherwise
// name no instance on the lifecycle API, or match an offering by chance.
TEST(ResolutionV3Test, Failures) {
  // Cuts the first occurrence from its own copy of the text. The member must be present: find
  // would otherwise give npos and replace would throw std::out_of_range. Callers include the comma
  // after the member so that the rest stays valid JSON.
  const auto without = [](std::string text, const std::string& member) {
    return text.replace(text.find(member), member.size(), "");
  };
  const std::string instance = InstanceV3("db", "inst-guid", "plan-guid");
  const std::string plan = PlanV3("{}");
  const std::string userProvided =
      R"({"guid":"inst-guid","name":"creds","type":"user-provided","relationships":{}})";
  const std::string noOffering =
      R"({"guid":"plan-guid","broker_catalog":{"id":"plan-id"},"relationships":{"service_offering":)"
      R"({"data":{"guid":"off-guid"}}},"included":{"service_offerings":[]}})";
  struct Case {
    std::string name;
    core::Result<Lines> instance;  // answer of kInstanceV3Path
    core::Result<Lines> plan;      // answer of kPlanV3Path
    std::string message;
  };
  // Where the instance fails, the row's plan answer is a good one, so the expected message can
  // come only from the instance. In "included offering without guid" the text cut out runs on into
  // the name, because "guid":"off-guid" by itself occurs earlier, in the relationship. "both
  // without guid" pairs an empty guid with a missing one, which a bare comparison could take as
  // equal.
  const std::vector<Case> cases = {
      {"instance curl fails", core::Fail("Error executing cli core command"), Lines{PlanV3("")},
       "failed to get " + kInstanceV3Path + ": Error executing cli core command"},
      {"instance error document", Lines{kV3Error}, Lines{PlanV3("")},
       "failed to get " + kInstanceV3Path + ": " + kV3ErrorText},
      {"instance not JSON", Lines{"<html>"}, Lines{PlanV3("")},
       "failed to unmarshal response " + kInstanceV3Path +
           ": invalid character '<' looking for beginning of value"},
      {"user-provided instance", Lines{userProvided}, Lines{PlanV3("")},
       "service instance creds is user-provided: it has no service plan and no lifecycle API"},
      {"instance without guid", Lines{without(instance, R"("guid":"inst-guid",)")}, Lines{plan},
       "failed to get " + kInstanceV3Path + ": the answer gives no guid for the service instance"},
      {"instance with empty guid", Lines{InstanceV3("db", "", "plan-guid")}, Lines{plan},
       "failed to get " + kInstanceV3Path + ": the answer gives no guid for the service instance"},
      {"plan curl fails", Lines{instance}, core::Fail("Error executing cli core command"),
       "failed to get " + kPlanV3Path + ": Error executing cli core command"},
      {"plan error document", Lines{instance}, Lines{kV3Error},
       "failed to get " + kPlanV3Path + ": " + kV3ErrorText},
      {"plan empty", Lines{instance}, Lines{},
       "failed to unmarshal response " + kPlanV3Path + ": unexpected end of JSON input"},
      {"plan without its offering", Lines{instance}, Lines{noOffering},
       "failed to get " + kPlanV3Path +
           R"(: the answer does not include service offering "off-guid")"},
      {"plan without guid", Lines{instance}, Lines{without(plan, R"("guid":"plan-guid",)")},
       "failed to get " + kPlanV3Path + ": the answer gives no guid for the service plan"},
      {"plan without offering relationship", Lines{instance},
       Lines{
           without(plan, R"("relationships":{"service_offering":{"data":{"guid":"off-guid"}}},)")},
       "failed to get " + kPlanV3Path + ": the answer names no service offering of the plan"},
      // The relationship is empty and so is one included offering's guid.
      {"both without guid", Lines{instance},
       Lines{
           R"({"guid":"plan-guid","broker_catalog":{"id":"plan-id"},)"
           R"("relationships":{"service_offering":{"data":{"guid":""}}},)"
           R"("included":{"service_offerings":[{"name":"postgres","broker_catalog":{"id":"pg-id"}}]}})"},
       "failed to get " + kPlanV3Path + ": the answer names no service offering of the plan"},
      {"included offering without guid", Lines{instance},
       Lines{without(plan, R"("guid":"off-guid","name":"postgres",)")},
       "failed to get " + kPlanV3Path +
           R"(: the answer does not include service offering "off-guid")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCliConnection host;
    // Sends the first operation to v3; the second goes there directly, as the client stays with v3
    // once it has changed.
    host.Curl(kInstancePath, Lines{kProxyText});
    host.Curl(kInstanceV3Path, c.instance);
    host.Curl(kPlanV3Path, c.plan);
    Client client = NewClient(host);
    auto service = client.GetServiceMetadata("inst-guid");
    auto plan = client.GetServicePlan("inst-guid");
    ASSERT_FALSE(service.ok());
    EXPECT_EQ(service.error().message, c.message);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().message, c.message);
  }
}

std::string OfferingV3(const std::string& name, const std::string& metadata) {
  const std::string member = metadata.empty() ? "" : R"(,"metadata":)" + metadata;
  // OfferingV3("pg", "") gives guid pg-guid and catalog id pg-id without a metadata member,
  // whereas "null" as metadata writes the member with a null.
  return R"({"guid":")" + name + R"(-guid","name":")" + name + R"(","broker_catalog":{"id":")" +
         name + "-id\"" + member + "}}";
}

std::string Page(const std::string& resources, const std::string& next) {
  // The text in next is JSON put in as it stands, either an object with an href or null.
  // total_pages is 2 on a last page too, and the "first" link leads elsewhere, so the client has
  // to go by next.
  return R"({"pagination":{"total_pages":2,"first":{"href":"https://api.example.com/v3/x"},)"
         R"("next":)" +
         next + R"(},"resources":[)" + resources + "]}";
}

TEST(OfferingsV3Test, FirstV2PageSaysOffThenV3PagesByAbsoluteLinks) {
  // Its query has another order than kOfferingsPath, so the client has to take it from the link
  // and cannot build it by counting pages.
  const std::string second = "/v3/service_offerings?page=2&per_page=5000&space_guids=space-guid";
  for (const std::string& off : {kProxyText + "\n", kUnknownRequest}) {
    SCOPED_TRACE(off);
    FakeCliConnection host;
    host.Curl(kFirstPage, Lines{off});
    // The link is absolute, but the host's curl gets a path: scheme and host are cut off, and the
    // path with its query is kept.
    host.Curl(kOfferingsPath,
              Lines{Page(OfferingV3("pg", R"({"kovo":true})") + "," + OfferingV3("bare", "null"),
                         R"({"href":"https://api.example.com)" + second + "\"}")});
    host.Curl(second, Lines{Page(OfferingV3("mq", ""), "null")});

    auto services = NewClient(host).ListSpaceServices();

    ASSERT_TRUE(services.ok()) << services.error().message;
    ASSERT_EQ(services->size(), 3u);
    EXPECT_EQ((*services)[0].Name, "pg");
    EXPECT_EQ((*services)[0].UniqueID, "pg-id");
    EXPECT_EQ((*services)[0].Extra, R"({"kovo":true})");
    EXPECT_EQ((*services)[1].Extra, "");
    EXPECT_EQ((*services)[2].Name, "mq");
    EXPECT_EQ((*services)[2].Extra, "");
    // The space is asked for once: its GUID serves both the v2 page and the v3 list.
    EXPECT_THAT(host.calls, ElementsAre(Args{"GetCurrentSpace"}, Args{"curl", kFirstPage},
                                        Args{"curl", kOfferingsPath}, Args{"curl", second}));
  }
}

TEST(OfferingsV3Test, LastPagesAndFailures) {
  struct Case {
    std::string name;
    core::Result<Lines> page;
    std::string message;  // empty: no offerings, no failure
  };
  // A page without pagination or without resources is a last, empty page. The absolute link in
  // "link back" is reduced to its path before it is compared with the pages read, so it is found
  // to repeat kOfferingsPath. "page=2" has no leading slash and is refused. Curl failures and
  // error documents come through bare, while parse errors name the page.
  const std::vector<Case> cases = {
      {"no pagination", Lines{R"({"resources":[]})"}, ""},
      {"empty object", Lines{"{}"}, ""},
      {"error document", Lines{kV3Error}, kV3ErrorText},
      {"curl fails", core::Fail("Error executing cli core command"),
       "Error executing cli core command"},
      {"not JSON", Lines{"oops"},
       "error unmarshaling " + kOfferingsPath +
           " response: invalid character 'o' looking for beginning of value"},
      {"link back", Lines{Page("", R"({"href":"https://api.example.com)" + kOfferingsPath + "\"}")},
       "next page " + kOfferingsPath + " repeats a page already read"},
      {"link not a URL", Lines{Page("", R"({"href":"page=2"})")},
       "error unmarshaling " + kOfferingsPath +
           R"( response: next page "page=2" is not a path on the API)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCliConnection host;
    host.Curl(kFirstPage, Lines{kProxyText});
    host.Curl(kOfferingsPath, c.page);
    auto services = NewClient(host).ListSpaceServices();
    if (c.message.empty()) {
      ASSERT_TRUE(services.ok()) << services.error().message;
      EXPECT_TRUE(services->empty());
    } else {
      ASSERT_FALSE(services.ok());
      EXPECT_EQ(services.error().message, c.message);
    }
  }
}

// An error document of either version fails the read it answers, under the
// wrapper of a failed curl of that read; it never reads as an empty result.
TEST(ErrorDocumentTest, FailsEveryReadInTheApisWords) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> answers;  // path -> answer
    std::string read;                                          // metadata | plan | list
    std::string message;                                       // %s: the error text
  };
  // The wrappers differ by read: the list adds none, the offering has " err: ", and the plan names
  // the instance. In "later page" the first page is good, yet the whole list has to fail.
  const std::vector<Case> cases = {
      {"instance", {{kInstancePath, "%d"}}, "metadata", "failed to get " + kInstancePath + ": %s"},
      {"offering",
       {{kInstancePath, kInstance}, {kServicePath, "%d"}},
       "metadata",
       "failed to get " + kServicePath + " err: %s"},
      {"plan",
       {{kInstancePath, kInstance}, {kPlanPath, "%d"}},
       "plan",
       "failed to get service plan belonging to service instance inst-guid: %s"},
      {"first page", {{kFirstPage, "%d"}}, "list", "%s"},
      {"later page",
       {{kFirstPage, R"({"resources":[],"next_url":"/v2/p2"})"}, {"/v2/p2", "%d"}},
       "list",
       "%s"},
  };
  // Crossed with the five rows above, these make twenty runs. The last document has capitals in
  // its member names, which must be matched in any letter case for it to count as an error at all.
  const std::vector<std::pair<std::string, std::string>> documents = {
      {kV2Error, kV2ErrorText},
      {kV3Error, kV3ErrorText},
      {R"({"error_code":"CF-X","description":"spread over lines","code":1})",
       "Cloud Controller error CF-X: spread over lines"},
      {R"({"ERRORS":[{"Title":"CF-Y","Detail":"d"}]})", "Cloud Controller error CF-Y: d"}};
  for (const auto& c : cases) {
    for (const auto& [document, text] : documents) {
      SCOPED_TRACE(c.name + " " + document);
      FakeCliConnection host;
      // Taken by copy, because the table row is const and serves the next document with its "%d"
      // intact.
      for (auto [path, answer] : c.answers) {
        if (answer == "%d") answer = document;
        host.Curl(path, Lines{answer});
      }
      Client client = NewClient(host);
      // Collects the error of whichever read runs, since the three results have different types. A
      // read that succeeds leaves it untouched, and the assertion below then fails.
      core::Status status;
      if (c.read == "metadata") {
        auto r = client.GetServiceMetadata("inst-guid");
        if (!r.ok()) status = r.error();
      } else if (c.read == "plan") {
        auto r = client.GetServicePlan("inst-guid");
        if (!r.ok()) status = r.error();
      } else {
        auto r = client.ListSpaceServices();
        if (!r.ok()) status = r.error();
      }
      ASSERT_FALSE(status.ok());
      std::string want = c.message;
      want.replace(want.find("%s"), 2, text);
      EXPECT_EQ(status.error().message, want);
    }
  }
}

// Documents that look like errors but are not: a resource with an
// "error_code" member, and an object without resources.
TEST(ErrorDocumentTest, ResourcesAndEmptyPagesAreNoErrors) {
  FakeCliConnection host;
  // The entity makes this a resource in spite of its error_code. It names no plan path: the
  // offering read needs service_guid alone.
  host.Curl(kInstancePath, Lines{R"({"error_code":"CF-X","entity":{"service_guid":"svc-guid"}})"});
  // An empty errors list reports nothing, so the offering beside it counts.
  host.Curl(kServicePath, Lines{R"({"entity":{"label":"pg"},"errors":[]})"});
  host.Curl(kFirstPage, Lines{"{}"});
  Client client = NewClient(host);

  auto service = client.GetServiceMetadata("inst-guid");
  ASSERT_TRUE(service.ok()) << service.error().message;
  EXPECT_EQ(service->Service.Name, "pg");
  // The same client goes on with v2: none of these answers turns it to v3.
  auto services = client.ListSpaceServices();
  ASSERT_TRUE(services.ok()) << services.error().message;
  EXPECT_TRUE(services->empty());
}

}  // namespace
}  // namespace cf
