/*
 * Checks the backup request by itself and then the whole call against a canned client that records
 * what it was sent. The builder tests compare URL, headers and body text exactly. The later tests
 * show who decides the outcome: the parser given to backup, or the Response that Backup supplies.
 */
#include "cli/commands/backup.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "cli/commands/testing/fixtures.h"

namespace commands {
namespace {

// The joined path is cleaned: in "//v1/./x/../" the doubled slash, the dot and x with its ".." go,
// which leaves /v1 before the added elements. The base query stays because a backup call gives
// none of its own. "/a%20b" and "g 1" both come out with %20, so the path is escaped once, not
// twice.
TEST(BuildBackupRequestTest, PathIsJoinedAndCleanedOntoTheBaseURL) {
  struct Case {
    const char* base;
    const char* guid;
    const char* want;
  } cases[] = {
      {"https://api.example", "g-1", "https://api.example/service_instances/g-1/backup"},
      {"https://api.example/", "g-1", "https://api.example/service_instances/g-1/backup"},
      {"https://api.example/v1/", "g-1", "https://api.example/v1/service_instances/g-1/backup"},
      {"https://api.example//v1/./x/../", "g-1",
       "https://api.example/v1/service_instances/g-1/backup"},
      {"https://api.example/v1?x=1&y", "g-1",
       "https://api.example/v1/service_instances/g-1/backup?x=1&y"},
      {"https://u:p@api.example:8443/a%20b", "g 1",
       "https://u:p@api.example:8443/a%20b/service_instances/g%201/backup"},
  };
  for (const auto& c : cases) {
    // Each case needs its own Info, since building changes the URL it holds.
    service::Info i = Instance(c.base, c.guid);
    auto request = buildBackupRequest(i, "tok");
    ASSERT_TRUE(request.ok()) << c.base << ": " << request.error().message;
    EXPECT_EQ(request->URL.String(), c.want) << c.base;
    EXPECT_EQ(request->Method, "POST");
    // The shared URL object now holds the request URL.
    EXPECT_EQ(i.KovoApiUrl->String(), c.want) << c.base;
  }
}

TEST(BuildBackupRequestTest, HeadersCarryTheTokenAsGiven) {
  // The outer spaces show that the token is neither trimmed nor given a scheme.
  auto request = buildBackupRequest(Instance("https://api.example"), " bearer abc ");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->Header.Fields(),
            (std::vector<http::Header::Field>{{"Content-Type", "application/json"},
                                              {"Authorization", " bearer abc "}}));
}

TEST(BuildBackupRequestTest, BodyKeepsItsLayoutAndIsAlwaysValidJSON) {
  service::Info plain = Instance("https://api.example");
  auto request = buildBackupRequest(plain, "tok");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->Body, R"({"plan_id": "plan-1", "service_id": "svc-1"})");

  service::Info odd = Instance("https://api.example");
  // The quote, backslash, newline and control byte must come out escaped, while <, &, > and the
  // two UTF-8 bytes at the end pass through as they are. Parsing the body again must give back
  // this same string.
  odd.PlanUniqueID = "p\"1\\<&>\n\x01\xc3\xa9";
  // An empty identifier is still written, as "", and its member is not left out.
  odd.ServiceUniqueID = "";
  request = buildBackupRequest(odd, "tok");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->Body,
            "{\"plan_id\": \"p\\\"1\\\\<&>\\n\\u0001\xc3\xa9\", \"service_id\": \"\"}");
  auto parsed = json::ParseWhole(*request->Body);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->members.at(0).second.text, odd.PlanUniqueID);
}

TEST(BackupTest, SendsOnceAndLeavesTheVerdictToTheParser) {
  CannedClient client(CannedResponse(202));
  // The fixed failure stands in for the usual judgement, so its bare message must come back with
  // nothing put in front.
  FixedParser parser(core::Fail("verdict"));
  auto got =
      backup(cf::Metadata{"o", "s", "u", "tok"}, Instance("https://api.example"), client, parser);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message, "verdict");
  EXPECT_EQ(parser.status, 202);
  // SendAndJudge passes nullptr for the target, as a backup's answer has nothing to decode.
  EXPECT_FALSE(parser.hadTarget);
  ASSERT_TRUE(client.sent.has_value());
  EXPECT_EQ(client.sent->Header.Get("Authorization"), "tok");
}

TEST(BackupTest, SendFailureNamesTheFullRequestURL) {
  // The URL appears twice in the expected message: once from the wrapping in SendAndJudge and once
  // inside the client's own error. The base's HTTP is shown in lower case and its query q is kept.
  CannedClient client(
      core::Fail("http is not allowed, url: http://api.example/v1/service_instances/g-1/backup?q"));
  auto got =
      Backup(cf::Metadata{"o", "s", "u", "tok"}, Instance("HTTP://api.example/v1?q"), client);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message,
            "http client failed request for http://api.example/v1/service_instances/g-1/backup?q: "
            "http is not allowed, url: http://api.example/v1/service_instances/g-1/backup?q");
}

TEST(BackupTest, OnlyStatus200Succeeds) {
  for (int code : {200, 201, 202, 204, 409}) {
    CannedClient client(CannedResponse(code));
    auto got = Backup(cf::Metadata{}, Instance("https://api.example"), client);
    EXPECT_EQ(got.ok(), code == 200) << code;
  }
}

TEST(BackupTest, BuilderFailureIsReturnedUnchanged) {
  service::Info i = Instance("https://api.example");
  // With no URL the builder fails first. The client stands ready with a 200, so a failure can come
  // only from the builder.
  i.KovoApiUrl.reset();
  CannedClient client(CannedResponse(200));
  auto got = Backup(cf::Metadata{}, i, client);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message.rfind("failed to create http request: ", 0), 0u);
  EXPECT_FALSE(client.sent.has_value());
}

}  // namespace
}  // namespace commands
