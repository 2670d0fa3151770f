/*
 * Checks how the status of a service instance is asked for, parsed and printed. The table and
 * malformed-body cases send a canned 200 response through GetStatus; where parsing succeeds, the
 * result is printed into a string and compared as a whole. The request builder, the choice of
 * operation type and the use of a supplied parser are tested by calling them directly.
 */
#include "cli/commands/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "cli/commands/testing/fixtures.h"

namespace commands {
namespace {

TEST(BuildGetStatusRequestTest, PlanAndServiceGoIntoTheQuery) {
  // The base has a trailing slash, an old query and a fragment. The expected URL shows the path
  // joined without a doubled slash, the old query replaced and the fragment kept at the end. In
  // the path the space becomes %20; in the query "+" becomes %2B and "=" becomes %3D, so that
  // neither can be read as a space or a separator.
  service::Info i = Instance("https://api.example/v1/?old#frag", "g 1");
  i.PlanUniqueID = "p+1";
  i.ServiceUniqueID = "s=1";
  auto request = buildGetStatusRequest(i, "tok");
  ASSERT_TRUE(request.ok()) << request.error().message;
  EXPECT_EQ(request->URL.String(),
            "https://api.example/v1/service_instances/g%201/status?plan_id=p%2B1&service_id=s%3D1"
            "#frag");
  EXPECT_EQ(request->Method, "GET");
  EXPECT_FALSE(request->Body.has_value());
  // Comparing the whole field list makes an additional header fail as well as a missing one; the
  // token is expected as given, with no scheme put before it.
  EXPECT_EQ(request->Header.Fields(), (std::vector<http::Header::Field>{{"Authorization", "tok"}}));
}

// The names are those of kContext and of the default Instance() in the fixtures, so a change there
// must be repeated here.
const char kHeading[] =
    "Getting status of service instance my-db in org acme / space dev as alice...\n";

service::Info instance() { return Instance(); }

class GetStatusTest : public ::testing::Test {
 protected:
  static core::Result<Status> Get(const std::string& body) {
    CannedClient client(CannedResponse(200, body));
    return GetStatus(kContext, instance(), client);
  }

  static std::string Printed(const Status& status,
                             const console::ReportSettings& settings = kPlainReport) {
    std::ostringstream out;
    status.Print(out, settings);
    return out.str();
  }
};

// The expected text is exact, padding included: a column is as wide as its widest cell plus three
// spaces, so "backup-3" under "Backup ID" is followed by four, and nothing is padded after the
// last filled cell.
TEST_F(GetStatusTest, TableShapeFollowsTheOperation) {
  struct Case {
    const char* body;
    const char* table;  // the output after the heading
  } cases[] = {
      // A backup with an empty reason: the line ends after the status.
      {R"({"status": "Backup completed", "time": 1709647629, "backup_id": "backup-3",
           "reason": "", "operation_type": "backup"})",
       "Backup ID   Time of Backup                 Status             Reason\n"
       "backup-3    Tue Mar  5 14:07:09 UTC 2024   Backup completed\n"},
      // A restore to a point in time.
      {R"({"status": "Restore failed", "time": 1709650000, "backup_id": "backup-3",
           "reason": "storage quota exceeded", "target_timestamp": "2024-03-05T14:00:00Z",
           "operation_type": "restore"})",
       "Target Timestamp       Time of Restore                Status           Reason\n"
       "2024-03-05T14:00:00Z   Tue Mar  5 14:46:40 UTC 2024   Restore failed   storage quota "
       "exceeded\n"},
      // A restore from a backup; an empty target timestamp counts as none.
      {R"({"status": "Restore running", "time": 1709650000, "backup_id": "backup-3",
           "target_timestamp": "", "operation_type": "restore"})",
       "Backup ID   Time of Restore                Status            Reason\n"
       "backup-3    Tue Mar  5 14:46:40 UTC 2024   Restore running\n"},
      // The type read from the message; no time shows the epoch.
      {R"({"status": "A Restore is running", "backup_id": "b"})",
       "Backup ID   Time of Restore                Status                 Reason\n"
       "b           Thu Jan  1 00:00:00 UTC 1970   A Restore is running\n"},
      // Keys in other letter case.
      {R"({"STATUS": "Backup done", "Time": 0, "Backup_ID": "b", "REASON": "r"})",
       "Backup ID   Time of Backup                 Status        Reason\n"
       "b           Thu Jan  1 00:00:00 UTC 1970   Backup done   r\n"},
      // Neither backup nor restore: the server's reason is not shown.
      {R"({"status": "No operation in progress", "reason": "idle", "time": 5})",
       "Status                     Reason\n"
       "No operation in progress   n/a\n"},
      {R"({"status": "Backup completed", "operation_type": "Backup"})",
       "Status             Reason\n"
       "Backup completed   n/a\n"},
      {"{}",
       "Status   Reason\n"
       "         n/a\n"},
      {"null",
       "Status   Reason\n"
       "         n/a\n"},
  };
  for (const auto& c : cases) {
    auto status = Get(c.body);
    // Stops the test on failure, because the next line reads the value of the result.
    ASSERT_TRUE(status.ok()) << c.body << ": " << status.error().message;
    const std::string printed = Printed(*status);
    EXPECT_EQ(printed, kHeading + std::string(c.table)) << c.body;
    // Looks for the token without its "bearer" scheme, so that printing either form would be
    // noticed.
    EXPECT_EQ(printed.find("secret-token"), std::string::npos);
  }
}

// A non-empty type is returned as it stands, even an unknown one such as "cleanup". Only an empty
// type lets the message decide, by a case-sensitive match at its very start: "Backups done" counts
// as a backup, " Backup" and "ABackup" do not. The explicit "Backup" keeps its capital, which is
// why the table test expects the two-column table for it.
TEST(OperationTypeTest, ExplicitTypeElseMessagePrefix) {
  struct Case {
    const char* operationType;
    const char* msg;
    const char* want;
  } cases[] = {
      {"", "Backup completed", "backup"},
      {"", "Backups done", "backup"},
      {"", "A Backup is running", "backup"},
      {"", "Restore failed", "restore"},
      {"", "A Restore is running", "restore"},
      {"", "backup completed", "noop"},
      {"", "A backup is running", "noop"},
      {"", "ABackup", "noop"},
      {"", " Backup", "noop"},
      {"", "", "noop"},
      {"restore", "Backup completed", "restore"},
      {"Backup", "Backup completed", "Backup"},
      {"cleanup", "", "cleanup"},
  };
  for (const auto& c : cases) {
    Status s;
    s.OperationType = c.operationType;
    s.Msg = c.msg;
    // The quotes make empty texts and leading spaces visible in a failure message.
    EXPECT_EQ(s.GetOperationType(), c.want) << "'" << c.operationType << "', '" << c.msg << "'";
  }
}

// The time must be written as an integer, so 1.7e9 and 1709647629.0 fail although their values are
// whole, and -9223372036854775809 is one below the smallest signed 64-bit number. Wrongly typed
// values fail even under keys that the tables never show. An array or a string as the whole body
// fails too, whereas null is accepted as an empty status.
TEST_F(GetStatusTest, MalformedBodiesFail) {
  for (const char* body : {
           R"({"status": "Backup done", "time": 1.7e9})",
           R"({"status": "Backup done", "time": 1709647629.0})",
           R"({"status": "Backup done", "time": "1709647629"})",
           R"({"time": -9223372036854775809})",
           R"({"status": 200})",
           R"({"operation_type": true})",
           R"({"Metadata": "x", "status": "idle"})",
           R"({"serviceinstancename": 3, "status": "idle"})",
           R"([{"status": "Backup done"}])",
           R"("Backup done")",
           "Backup done",
       }) {
    auto status = Get(body);
    ASSERT_FALSE(status.ok()) << body;
    // Searching backwards from position 0 can match at the start only, so this is a prefix test;
    // the wording after the prefix is left open.
    EXPECT_EQ(status.error().message.rfind("failed to parse response: ", 0), 0u)
        << body << ": " << status.error().message;
  }
  auto empty = Get("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message, "failed to parse response: unexpected end of JSON input");
}

TEST_F(GetStatusTest, UsesTheGivenParserAndPassesItsFailureUnchanged) {
  // The body and the code would pass as a good answer, so the failure expected below can come only
  // from the given parser.
  CannedClient client(CannedResponse(200, R"({"status": "Backup done"})"));
  FixedParser parser(core::Fail("judged: no"));
  auto status = getStatus(kContext, instance(), client, parser);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "judged: no");
  EXPECT_TRUE(parser.hadTarget);
}

}  // namespace
}  // namespace commands
