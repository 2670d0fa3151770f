/*
 * Checks the restore request and the handling of its answer separately. The first two tests call
 * buildRestoreRequest and compare the body byte for byte, so member order and escaping count; the
 * last goes through Restore with a canned client in place of the network.
 */
#include "cli/commands/restore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "cli/commands/testing/fixtures.h"

namespace commands {
namespace {

// Each row gives the same reference "ref" and differs in restore point and target time.
// "Point-In-Time" shows that other spellings of the special value count as ordinary restore points
// and keep "backup_id". A target time is passed on unparsed, as "t1" shows.
TEST(BuildRestoreRequestTest, ReferenceAndOptionsGoIntoTheBody) {
  struct Case {
    const char* restorePoint;
    const char* targetTime;
    const char* want;
  } cases[] = {
      {"", "", R"({"plan_id":"plan-1","service_id":"svc-1","backup_id":"ref"})"},
      {"", "2024-01-02T03:04:05Z",
       R"({"plan_id":"plan-1","service_id":"svc-1","backup_id":"ref","target_timestamp":"2024-01-02T03:04:05Z"})"},
      {"point-in-time", "t1",
       R"({"plan_id":"plan-1","service_id":"svc-1","target_timestamp":"t1","restore_point":"point-in-time","source_service_instance_guid":"ref"})"},
      {"Point-In-Time", "",
       R"({"plan_id":"plan-1","service_id":"svc-1","backup_id":"ref","restore_point":"Point-In-Time"})"},
      {"latest", "t1",
       R"({"plan_id":"plan-1","service_id":"svc-1","backup_id":"ref","target_timestamp":"t1","restore_point":"latest"})"},
  };
  for (const auto& c : cases) {
    auto request = buildRestoreRequest(Instance("https://api.example/v1?k=v"), "ref",
                                       c.restorePoint, c.targetTime, "tok");
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(request->Body, c.want) << c.restorePoint;
    EXPECT_EQ(request->Method, "POST");
    // The path is inserted between the base path "/v1" and the query, which survives.
    EXPECT_EQ(request->URL.String(), "https://api.example/v1/service_instances/g-1/restore?k=v");
    // The token becomes the whole Authorization value, with no scheme put in front.
    EXPECT_EQ(request->Header.Fields(),
              (std::vector<http::Header::Field>{{"Content-Type", "application/json"},
                                                {"Authorization", "tok"}}));
  }
}

TEST(BuildRestoreRequestTest, IdentifiersAreEscapedAndEmptyOnesKept) {
  service::Info i = Instance("https://api.example");
  i.PlanUniqueID = "a\"b\\c<&>";
  i.ServiceUniqueID = "";
  auto request = buildRestoreRequest(i, "", "", "", "tok");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->Body, R"({"plan_id":"a\"b\\c\u003c\u0026\u003e","service_id":""})");
}

TEST(RestoreTest, FailuresAndVerdicts) {
  CannedClient refused(core::Fail("boom"));
  auto got = Restore(cf::Metadata{"o", "s", "u", "tok"}, Instance("https://api.example"), "ref", "",
                     "", refused);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message,
            "http client failed request for https://api.example/service_instances/g-1/restore: "
            "boom");
  // The canned client keeps the request even though it answers with a failure, so the token from
  // the metadata can be checked here.
  EXPECT_EQ(refused.sent->Header.Get("Authorization"), "tok");

  http::Response accepted;
  accepted.StatusCode = 200;
  // The body of a 200 answer does not matter to a restore, so text that is not JSON is still a
  // success.
  accepted.Body = "not json";
  CannedClient ok(accepted);
  EXPECT_TRUE(Restore(cf::Metadata{}, Instance("https://api.example"), "ref", "", "", ok).ok());

  http::Response conflict;
  conflict.StatusCode = 409;
  conflict.Body = R"({"user_message":"restore already running"})";
  CannedClient busy(conflict);
  got = Restore(cf::Metadata{}, Instance("https://api.example"), "ref", "", "", busy);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message, "failed, response: restore already running");
}

}  // namespace
}  // namespace commands
