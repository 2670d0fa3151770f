/*
 * Checks the listing from the request's query to the printed table. The fixture's List runs
 * ListBackups against a canned 200 answer and keeps the request that was sent; Printed renders the
 * result as text. Tests that need another status, parser or colour setting call listBackups or
 * build a Backups record themselves.
 */
#include "cli/commands/list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/testing/fixtures.h"
#include "cli/json/testing/tree.h"

namespace commands {
namespace {

// The base's old=1 must be gone, not merged. In the GUID the space becomes +, the slash %2F and
// the ampersand %26. Limits of 0 and -3 are written as given.
TEST(BuildListBackupsRequestTest, QueryReplacesTheBaseQuery) {
  struct Case {
    const char* base;
    const char* guid;
    int64_t limit;
    const char* want;
  } cases[] = {
      {"https://api.example/v1?old=1", "g-1", 5,
       "https://api.example/v1/backups?limit=5&service_instance_guid=g-1"},
      {"https://api.example", "g 1/&", 0,
       "https://api.example/backups?limit=0&service_instance_guid=g+1%2F%26"},
      {"https://api.example/v1/", "g", -3,
       "https://api.example/v1/backups?limit=-3&service_instance_guid=g"},
  };
  for (const auto& c : cases) {
    service::Info i = Instance(c.base, c.guid);
    auto request = buildListBackupsRequest(i, "tok", c.limit);
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(request->URL.String(), c.want);
    EXPECT_EQ(request->Method, "GET");
    EXPECT_FALSE(request->Body.has_value());
    // Without a body no Content-Type is set, which leaves Authorization as the one header.
    EXPECT_EQ(request->Header.Fields(),
              (std::vector<http::Header::Field>{{"Authorization", "tok"}}));
  }
}

// The base has a path, so the listings here also join below /v1.
service::Info instance() { return Instance("https://api.example/v1"); }

class ListBackupsTest : public ::testing::Test {
 protected:
  core::Result<Backups> List(const std::string& body, int64_t limit = 5) {
    CannedClient client(CannedResponse(200, body));
    auto result = ListBackups(kContext, instance(), limit, client);
    // The client ends with this call, so the request is copied out for the test to look at.
    sent = client.sent;
    return result;
  }

  static std::string Printed(const Backups& backups,
                             const console::ReportSettings& settings = kPlainReport) {
    std::ostringstream out;
    backups.Print(out, settings);
    return out.str();
  }

  std::optional<http::Request> sent;
};

// The limit of 2 goes into the query but cuts nothing from the three entries. The second entry has
// its member names in lower case and must be read all the same. The timestamps are 86400 seconds
// apart, so the rows fall on three days in a row.
TEST_F(ListBackupsTest, PrintsEveryBackupNewestFirst) {
  // Sent oldest first, with more entries than the limit asks for.
  auto listed = List(R"({"backups": [
      {"ID": "backup-1", "Timestamp": 1709474829},
      {"id": "backup-3", "timestamp": 1709647629},
      {"ID": "backup-2", "Timestamp": 1709561229}]})",
                     2);
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->URL.String(), "https://api.example/v1/backups?limit=2&service_instance_guid=g-1");
  EXPECT_EQ(sent->Header.Get("Authorization"), "bearer secret-token");

  const std::string printed = Printed(*listed);
  EXPECT_EQ(printed,
            "Getting backups of service instance my-db in org acme / space dev as alice...\n"
            "Backup ID   Time of Backup\n"
            "backup-3    Tue Mar  5 14:07:09 UTC 2024\n"
            "backup-2    Mon Mar  4 14:07:09 UTC 2024\n"
            "backup-1    Sun Mar  3 14:07:09 UTC 2024\n");
  // The record holds the token in its Metadata, so the printed text is searched for it.
  EXPECT_EQ(printed.find("secret-token"), std::string::npos);
}

TEST_F(ListBackupsTest, SortsBySignedTimestampAndKeepsIncompleteEntries) {
  // A null entry and one without a timestamp count as time 0: after every
  // positive time and before negative ones. Large values must not overflow.
  auto listed = List(R"({"backups": [
      {"ID": "neg", "Timestamp": -5}, null, {"ID": "none"},
      {"ID": "max", "Timestamp": 9223372036854775807}, {"ID": "one", "Timestamp": 1},
      {"ID": "min", "Timestamp": -9223372036854775808}]})");
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  std::vector<std::string> ids;
  for (const auto& b : listed->Backups) ids.push_back(b.ID);
  // The order is the maximum, 1, the two zeros, -5 and the minimum. It holds because the sort
  // compares with >; subtracting the minimum from the maximum would not fit in int64_t.
  ASSERT_EQ(ids.size(), 6u);
  EXPECT_EQ(ids[0], "max");
  EXPECT_EQ(ids[1], "one");
  // The null entry has an empty ID. It ties with "none" at time 0, and std::sort promises no order
  // between equal entries, so both orders pass.
  EXPECT_TRUE((ids[2] == "" && ids[3] == "none") || (ids[2] == "none" && ids[3] == ""));
  EXPECT_EQ(ids[4], "neg");
  EXPECT_EQ(ids[5], "min");
  EXPECT_EQ(listed->Backups[2].Timestamp, 0);
  EXPECT_EQ(listed->Backups[3].Timestamp, 0);
}

// A null, as the whole body or as the list, counts as no backups and not as a failure.
TEST_F(ListBackupsTest, BodiesWithoutBackupsPrintTheHeaderRowAlone) {
  for (const char* body : {"{}", "null", R"({"backups": null})", R"({"backups": []})"}) {
    auto listed = List(body);
    ASSERT_TRUE(listed.ok()) << body << ": " << listed.error().message;
    EXPECT_EQ(Printed(*listed),
              "Getting backups of service instance my-db in org acme / space dev as alice...\n"
              "Backup ID   Time of Backup\n")
        << body;
  }
}

// Timestamps must be written as integers: 1700000000.0 is refused though its value is whole, and
// so is a number in quotes. 9223372036854775808 is one more than int64_t can hold. The last body
// is valid up to its end, but a second value follows it.
TEST_F(ListBackupsTest, MalformedBodiesFailTheListing) {
  struct Case {
    const char* body;
    const char* want;  // the whole message, or empty when only the prefix is fixed
  } cases[] = {
      {"", "failed to parse response: unexpected end of JSON input"},
      {R"({"backups": [{"ID": "a", "Timestamp": 1.7e9}]})", ""},
      {R"({"backups": [{"ID": "a", "Timestamp": 1700000000.0}]})", ""},
      {R"({"backups": [{"ID": "a", "Timestamp": "1700000000"}]})", ""},
      // The context members are checked for their types, though never used.
      {R"({"Metadata": 7, "backups": []})", ""},
      {R"({"metadata": {"Org": 1}, "backups": []})", ""},
      {R"({"ServiceInstanceName": ["x"], "backups": []})", ""},
      {R"({"backups": [{"ID": "a", "Timestamp": 9223372036854775808}]})", ""},
      {R"({"backups": [{"ID": 5, "Timestamp": 1}]})", ""},
      {R"({"backups": {"ID": "a"}})", ""},
      {R"([{"ID": "a", "Timestamp": 1}])", ""},
      {R"("backups")", ""},
      {R"({"backups": []} {})", ""},
  };
  for (const auto& c : cases) {
    auto listed = List(c.body);
    ASSERT_FALSE(listed.ok()) << c.body;
    const std::string& message = listed.error().message;
    if (*c.want) {
      EXPECT_EQ(message, c.want);
    } else {
      EXPECT_EQ(message.rfind("failed to parse response: ", 0), 0u) << c.body << ": " << message;
      // The prefix alone is not enough; some reason must follow it.
      EXPECT_GT(message.size(), std::string("failed to parse response: ").size()) << c.body;
    }
  }
}

TEST_F(ListBackupsTest, UsesTheGivenParserAndPassesItsFailureUnchanged) {
  // The 503 with an empty body would fail under the usual parser. The fixed parser supplies its
  // own body instead, so success shows that listBackups leaves the verdict to the parser it is
  // given.
  CannedClient client(CannedResponse(503, ""));
  auto listed = listBackups(kContext, instance(), 5, client,
                            FixedParser({}, R"({"backups": [{"ID": "a", "Timestamp": 1},
                                                            {"ID": "b", "Timestamp": 2}]})"));
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  ASSERT_EQ(listed->Backups.size(), 2u);
  // The sort still runs after a parser given from outside: b, with time 2, comes before a, with
  // time 1.
  EXPECT_EQ(listed->Backups[0].ID, "b");

  // The client is used a second time, while instance() is called again because building changes an
  // instance's URL.
  auto failed = listBackups(kContext, instance(), 5, client, FixedParser(core::Fail("judged: no")));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "judged: no");
}

TEST_F(ListBackupsTest, HeadingValuesAndFirstColumnAreHighlightedWithColour) {
  // The record is filled directly, without a request: one backup at time 0, the context and the
  // instance name.
  Backups backups{{{"b-1", 0}}, kContext, "my-db"};
  // Colour codes must not count towards the column width. "b-1" is followed by nine spaces, which
  // makes twelve columns, the same as "Backup ID" and its three.
  EXPECT_EQ(Printed(backups, kColoredReport),
            "Getting backups of service instance \x1b[36;1mmy-db\x1b[0;22m in org "
            "\x1b[36;1macme\x1b[0;22m / space \x1b[36;1mdev\x1b[0;22m as "
            "\x1b[36;1malice\x1b[0;22m...\n"
            "\x1b[38;1mBackup ID\x1b[0;22m   \x1b[38;1mTime of Backup\x1b[0;22m\n"
            "\x1b[36;1mb-1\x1b[0;22m         Thu Jan  1 00:00:00 UTC 1970\n");
}

}  // namespace
}  // namespace commands
