// The two reads of the lifecycle API, list-backups and get-status, side by
// side where they must behave alike: the context of their failures, and a
// heading the body cannot change.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/commands/list.h"
#include "cli/commands/status.h"
#include "cli/commands/testing/fixtures.h"

namespace commands {
namespace {

// Selects the read a case runs; InstanceFor, SentURL and ReadWith branch on it and must agree with
// one another.
enum class Read { kList, kStatus };

// The instance each read is tried on, and the URL it sends to.
service::Info InstanceFor(Read read) {
  // The list instance has a base path, so its URL also shows /v1 kept in front of "backups"; the
  // status instance has none.
  return read == Read::kList ? Instance("https://api.example/v1") : Instance();
}
// The limit of 5 is the one ReadWith passes. A list names the instance in its query, while a
// status request has it in the path and sends the plan and service identifiers as the query.
const char* SentURL(Read read) {
  return read == Read::kList
             ? "https://api.example/v1/backups?limit=5&service_instance_guid=g-1"
             : "https://api.example/service_instances/g-1/status?plan_id=plan-1&service_id=svc-1";
}

// What a read ended with: its failure's message, or the report it prints
// and the token its record keeps.
struct Outcome {
  bool ok = false;
  std::string text;
  std::string token;
};

// Both records have Print and a Metadata member, so one template can bring either result to the
// same form. The token is taken from the record because the report does not print it.
template <class T>
Outcome OutcomeOf(const core::Result<T>& result) {
  if (!result.ok()) return {false, result.error().message, ""};
  std::ostringstream out;
  result->Print(out, kPlainReport);
  return {true, out.str(), result->Metadata.Token};
}

// The caller keeps the client, so it can look at client.sent after the read has ended.
Outcome ReadWith(Read read, const service::Info& instance, CannedClient& client) {
  return read == Read::kList ? OutcomeOf(ListBackups(kContext, instance, 5, client))
                             : OutcomeOf(GetStatus(kContext, instance, client));
}

// Covers three points of failure: the request cannot be built, the send fails, or the answer has a
// status other than 200. A send failure names the read and the instance, and a bad status gives
// the server's user_message, or the status code when that message is empty or cannot be read. The
// 202 case fails although its body would decode as a listing.
TEST(LifecycleReadsTest, FailuresCarryTheirContext) {
  struct Case {
    const char* name;
    Read read;
    core::Result<http::Response> answer;
    // False takes the API URL away, so the request cannot be built and nothing may be sent.
    bool withURL;
    const char* want;
  } cases[] = {
      {"list: send fails", Read::kList, core::Fail("dial tcp: connection refused"), true,
       "failed to GET backups for service instance \"my-db\": dial tcp: connection refused"},
      {"list: plain http refused", Read::kList,
       core::Fail("http is not allowed, url: http://api.example/v1/backups"), true,
       "failed to GET backups for service instance \"my-db\": http is not allowed, url: "
       "http://api.example/v1/backups"},
      {"list: not found", Read::kList, CannedResponse(404, "<html>not found</html>"), true,
       "failed due to server error, status code: 404"},
      {"list: server message", Read::kList,
       CannedResponse(500, R"({"user_message": "backups unavailable"})"), true,
       "failed, response: backups unavailable"},
      {"list: accepted is not ok", Read::kList, CannedResponse(202, R"({"backups": []})"), true,
       "failed due to server error, status code: 202"},
      {"list: no URL", Read::kList, CannedResponse(200, "{}"), false,
       "failed to create http request: no lifecycle API URL"},
      {"status: send fails", Read::kStatus, core::Fail("tls: handshake failure"), true,
       "failed to GET status for service instance \"my-db\": tls: handshake failure"},
      {"status: server message", Read::kStatus,
       CannedResponse(500, R"({"user_message": "instance is locked"})"), true,
       "failed, response: instance is locked"},
      {"status: empty server message", Read::kStatus,
       CannedResponse(500, R"({"user_message": ""})"), true,
       "failed due to server error, status code: 500"},
      {"status: no content", Read::kStatus, CannedResponse(204, ""), true,
       "failed due to server error, status code: 204"},
      {"status: no URL", Read::kStatus, CannedResponse(200, "{}"), false,
       "failed to create http request: no lifecycle API URL"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CannedClient client(c.answer);
    service::Info i = InstanceFor(c.read);
    if (!c.withURL) i.KovoApiUrl.reset();
    const Outcome got = ReadWith(c.read, i, client);
    ASSERT_FALSE(got.ok);
    EXPECT_EQ(got.text, c.want);
    // The client records the request even when its canned answer is a failure, so this tells a
    // failed send from a request that was never made.
    EXPECT_EQ(client.sent.has_value(), c.withURL);
    if (client.sent) {
      // A failure must not hide a wrong request, so URL and token are checked here too.
      EXPECT_EQ(client.sent->URL.String(), SentURL(c.read));
      EXPECT_EQ(client.sent->Header.Get("Authorization"), "bearer secret-token");
    }
  }
}

// ContextMembers takes up these names during decoding and is then thrown away, so the record keeps
// the values from kContext and the instance.
TEST(LifecycleReadsTest, BodyCannotChangeTheContextShownInTheHeading) {
  // Members named like the context fields, in any letter case, change
  // nothing; the rest of the body is still read.
  const std::string listed =
      "Getting backups of service instance my-db in org acme / space dev as alice...\n"
      "Backup ID   Time of Backup\n"
      "b           Thu Jan  1 00:00:00 UTC 1970\n";
  // The bodies give no reason, which the table shows as n/a.
  const std::string status =
      "Getting status of service instance my-db in org acme / space dev as alice...\n"
      "Status   Reason\n"
      "idle     n/a\n";
  struct Case {
    Read read;
    const char* body;
    // Refers to one of the two strings above, which live as long as the table does.
    const std::string& printed;
  } cases[] = {
      {Read::kList,
       R"({"Metadata": {"Org": "evil-org", "Space": "evil-space", "User": "mallory",
                        "Token": "stolen"},
           "ServiceInstanceName": "other-db",
           "backups": [{"ID": "b", "Timestamp": 0}]})",
       listed},
      {Read::kList,
       R"({"metadata": {"org": "evil-org"}, "serviceinstancename": "other-db",
           "backups": [{"ID": "b", "Timestamp": 0}]})",
       listed},
      {Read::kStatus,
       R"({"Metadata": {"Org": "evil-org", "Space": "evil-space", "User": "mallory",
                        "Token": "stolen"},
           "ServiceInstanceName": "other-db", "status": "idle"})",
       status},
      {Read::kStatus,
       R"({"METADATA": {"user": "mallory"}, "serviceInstanceName": "other-db",
           "status": "idle"})",
       status},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    CannedClient client(CannedResponse(200, c.body));
    const Outcome got = ReadWith(c.read, InstanceFor(c.read), client);
    ASSERT_TRUE(got.ok) << got.text;
    // The heading does not show the token, so a replaced one would go unseen in the printed text;
    // it has to be checked in the record.
    EXPECT_EQ(got.token, "bearer secret-token");
    EXPECT_EQ(got.text, c.printed);
  }
}

}  // namespace
}  // namespace commands
