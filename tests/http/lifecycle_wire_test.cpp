// The lifecycle client end to end: requests as the fake API receives them
// over TLS on loopback, and every failure message produced from real answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands/backup.h"
#include "cli/commands/list.h"
#include "cli/commands/response.h"
#include "cli/commands/restore.h"
#include "cli/commands/status.h"
#include "cli/commands/testing/fixtures.h"
#include "cli/http/guarded_client.h"
#include "cli/http/transport.h"
#include "cli/kovo/client.h"
#include "tests/http/fake_api.h"

namespace {

using kovotest::FakeApi;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The last field is expected on the wire as the whole Authorization value, "bearer tok", with
// nothing put in front of it.
const cf::Metadata kUser{"org", "space", "user", "bearer tok"};

service::Info info(const std::string& base) { return commands::Instance(base); }

// Flattens a status into one string, so success and failure can be checked by the same EXPECT_EQ
// and a mismatch prints the real error text.
std::string message(const core::Status& s) { return s.ok() ? "OK" : s.error().message; }

std::string port(const std::string& base) { return base.substr(base.rfind(':') + 1); }

// The run's settings: no proxies, the given roots in place of the system's.
http::ClientSettings settings(const std::string& caFile = "", const std::string& caPath = "") {
  return http::ClientSettings{{}, caFile, caPath, "kovo/1.2.3"};
}

// The fixture holds no state. Each test starts its own FakeApi, so routes and recorded events
// belong to that test alone and request counts can be exact.
class WireTest : public testing::Test {
 protected:
  // The run's client, trusting the fake API's authority.
  http::HTTP client(const FakeApi& api, bool allowUnencrypted = false, bool skipTLS = false) {
    return http::New(allowUnencrypted, skipTLS, settings(api.ca));
  }
};

// ---- The four requests and "/info" as they arrive ----

TEST_F(WireTest, BackupAndRestoreArriveAsBuilt) {
  FakeApi api(R"({"routes":[
    {"method":"POST","path":"/v1/service_instances/g-1/backup","body":"not json"},
    {"method":"POST","path":"/v1/service_instances/g-1/restore"}]})");
  auto c = client(api);
  // The base has both a trailing slash and a query. The path must be joined with a single slash
  // and the query kept behind it, so "/v1/?x=1" arrives as "/v1/service_instances/g-1/backup?x=1".
  // The reply "not json" must not turn a successful backup into a failure.
  ASSERT_EQ(message(commands::Backup(kUser, info(api.base + "/v1/?x=1"), c)), "OK");
  ASSERT_EQ(message(commands::Restore(kUser, info(api.base + "/v1"), "src-9", "point-in-time",
                                      "2024-05-06T07:08:09Z", c)),
            "OK");

  auto requests = api.Events("main");
  // Asserted rather than expected, because indexing requests[0] and requests[1] below would run
  // past the end if a request were lacking.
  ASSERT_EQ(requests.size(), 2u);
  const auto& backup = requests[0];
  EXPECT_EQ(backup.Text("method"), "POST");
  EXPECT_EQ(backup.Text("uri"), "/v1/service_instances/g-1/backup?x=1");
  EXPECT_EQ(backup.Text("host"), "127.0.0.1:" + port(api.base));
  EXPECT_EQ(backup.Text("proto"), "HTTP/1.1");
  EXPECT_EQ(backup.Text("tls"), "1.2");
  EXPECT_EQ(backup.Text("body"), R"({"plan_id": "plan-1", "service_id": "svc-1"})");
  // ElementsAre demands the exact list, so an extra header added by the client fails the test too.
  // The names come sorted, which makes the order of sending irrelevant. Host is checked through
  // its own field above.
  EXPECT_THAT(backup.HeaderNames(), ElementsAre("Accept-Encoding", "Authorization",
                                                "Content-Length", "Content-Type", "User-Agent"));
  EXPECT_THAT(backup.HeaderValues("Authorization"), ElementsAre("bearer tok"));
  EXPECT_THAT(backup.HeaderValues("Content-Type"), ElementsAre("application/json"));
  // 44 is the byte length of the body above, including its three spaces: one after each colon and
  // one after the comma.
  EXPECT_THAT(backup.HeaderValues("Content-Length"), ElementsAre("44"));
  EXPECT_THAT(backup.HeaderValues("Accept-Encoding"), ElementsAre("gzip"));
  // The plugin's own name and version.
  EXPECT_THAT(backup.HeaderValues("User-Agent"), ElementsAre(StartsWith("kovo/")));

  const auto& restore = requests[1];
  // The two adjacent literals join into one string. The body is compared as text, so key order and
  // spacing matter: this one has no spaces, unlike the backup body.
  const std::string body =
      R"({"plan_id":"plan-1","service_id":"svc-1","target_timestamp":"2024-05-06T07:08:09Z",)"
      R"("restore_point":"point-in-time","source_service_instance_guid":"src-9"})";
  EXPECT_EQ(restore.Text("uri"), "/v1/service_instances/g-1/restore");
  EXPECT_EQ(restore.Text("body"), body);
  EXPECT_THAT(restore.HeaderValues("Content-Length"), ElementsAre(std::to_string(body.size())));
  EXPECT_THAT(restore.HeaderNames(), ElementsAre("Accept-Encoding", "Authorization",
                                                 "Content-Length", "Content-Type", "User-Agent"));
}

TEST_F(WireTest, ListAndStatusArriveAsBuiltAndDecodeGzipBodies) {
  FakeApi api(R"({"routes":[
    {"method":"GET","path":"/api/backups","gzip":true,"body":"{\"name\":\"listed\"}"},
    {"method":"GET","path":"/api/service_instances/g 1/status","body":"{\"name\":\"status\"}"}]})");
  auto c = client(api);
  // Receives the decoded answer: Parse hands the body's fields to the lambda below, and Bind ties
  // the key "name" to Name.
  struct Named {
    std::string Name;
    void Bind(json::Fields& f) { f.Text("name", Name); }
  };
  // The query on this base must disappear: the list request carries only its own parameters,
  // whereas a backup keeps the query of its base.
  auto base = info(api.base + "/api?dropped=1");
  // The space shows the two escaping rules side by side: "g 1" becomes "g+1" in the list query and
  // "g%201" in the status path.
  base.GUID = "g 1";
  // A negative limit is passed through unchanged and arrives as "limit=-2".
  auto list = commands::buildListBackupsRequest(base, "tok", -2);
  ASSERT_TRUE(list.ok());
  auto listed = c.Do(*list);
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  Named got;
  ASSERT_EQ(message(commands::Response{}.Parse(*listed, [&got](json::Fields& f) { got.Bind(f); })),
            "OK");
  // The route sends its body gzipped, so reading "listed" here proves that the client unpacked it
  // before Parse saw it.
  EXPECT_EQ(got.Name, "listed");

  auto statusInfo = info(api.base + "/api/");
  statusInfo.GUID = "g 1";
  auto status = commands::buildGetStatusRequest(statusInfo, "tok");
  ASSERT_TRUE(status.ok());
  auto answered = c.Do(*status);
  ASSERT_TRUE(answered.ok()) << answered.error().message;
  EXPECT_EQ(answered->Body, R"({"name":"status"})");

  auto requests = api.Events("main");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text("method"), "GET");
  EXPECT_EQ(requests[0].Text("uri"), "/api/backups?limit=-2&service_instance_guid=g+1");
  EXPECT_EQ(requests[1].Text("uri"),
            "/api/service_instances/g%201/status?plan_id=plan-1&service_id=svc-1");
  for (const auto& r : requests) {
    // A GET carries no body, so Content-Type and Content-Length must be absent from the exact
    // list.
    EXPECT_THAT(r.HeaderNames(), ElementsAre("Accept-Encoding", "Authorization", "User-Agent"));
    EXPECT_THAT(r.HeaderValues("Authorization"), ElementsAre("tok"));
    EXPECT_EQ(r.Text("body"), "");
  }
}

TEST_F(WireTest, InfoIsReadWithoutTokenFromTheConcatenatedURL) {
  FakeApi api(R"({"routes":[
    {"path":"/v1/info","body":"{\"features\":{\"incremental_recovery\":true}} and more"},
    {"path":"/v1//info","body":"{}"}]})");
  auto c = client(api);
  // The first answer has text after its JSON object, and the check must still pass: decoding stops
  // at the end of the first value. "latest" needs incremental_recovery, which this body sets to
  // true.
  EXPECT_EQ(message(kovo::NewClient(api.base + "/v1", c).CheckRestorePointSupport("latest")), "OK");
  // Here the base ends in a slash and "/info" is simply appended, giving "/v1//info". That route
  // answers "{}", so no feature is set and "full-only" is reported as unsupported.
  EXPECT_EQ(message(kovo::NewClient(api.base + "/v1/", c).CheckRestorePointSupport("full-only")),
            "incremental recovery is not supported by this data service via the KOVO API");
  auto requests = api.Events("main");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text("uri"), "/v1/info");
  EXPECT_EQ(requests[1].Text("uri"), "/v1//info");
  for (const auto& r : requests) {
    EXPECT_EQ(r.Text("method"), "GET");
    // NewClient is given no token, so Authorization must not appear among the headers.
    EXPECT_THAT(r.HeaderNames(), ElementsAre("Accept-Encoding", "User-Agent"));
  }
}

// ---- Messages from real answers ----

TEST_F(WireTest, OperationMessagesFromAnswers) {
  // Each answer sits under its own path prefix, which the cases use as the base path. One server
  // can thus give different replies to the same backup call.
  FakeApi api(R"({"routes":[
    {"path":"/accepted/service_instances/g-1/backup","status":202,"body":"{\"user_message\":\"queued \\\"later\\\"\"}"},
    {"path":"/conflict/service_instances/g-1/backup","status":409,"body":"{\"user_message\":\"backup running\"}"},
    {"path":"/blank/service_instances/g-1/backup","status":500,"body":"{\"user_message\":\"\"}"},
    {"path":"/page/service_instances/g-1/backup","status":404,"body":"<html>404</html>"},
    {"path":"/cut/service_instances/g-1/backup","status":503,"body":"{\"user_message\":\"x\"}","fault":"truncate"},
    {"path":"/ok/service_instances/g-1/backup","body":"{","fault":"truncate"}]})");
  auto c = client(api);
  // A non-empty user_message wins even for status 202, which counts as a failure here. An empty
  // message, an HTML page or a body cut short falls back to the status code, so "/blank" gives 500
  // and "/cut" gives 503. For "/ok" the status alone decides, and its broken body does not matter.
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"/accepted", "failed, response: queued \"later\""},
      {"/conflict", "failed, response: backup running"},
      {"/blank", "failed due to server error, status code: 500"},
      {"/page", "failed due to server error, status code: 404"},
      {"/cut", "failed due to server error, status code: 503"},
      {"/ok", "OK"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(message(commands::Backup(kUser, info(api.base + k.path), c)), k.want) << k.path;
  }
  // The scenario has no route for this path, and the fake API's own 404 must be reported like a
  // scripted one.
  auto status = commands::Backup(kUser, info(api.base + "/gone"), c);
  EXPECT_EQ(message(status), "failed due to server error, status code: 404");
}

TEST_F(WireTest, ParseMessagesFromBrokenBodies) {
  FakeApi api(R"({"routes":[
    {"path":"/empty/backups"},
    {"path":"/truncated/backups","body":"{\"a\":1}","fault":"truncate"},
    {"path":"/chunked/backups","body":"{\"a\":","fault":"chunked_cut"},
    {"path":"/gzip/backups","fault":"corrupt_gzip"},
    {"path":"/garbage/backups","fault":"garbage"}]})");
  auto c = client(api);
  // Returns the message of whichever stage fails, Do or Parse. Since the expected texts start with
  // "failed to parse response: ", a body that breaks off must surface in Parse and not as a failed
  // request.
  auto parse = [&](const std::string& path) {
    auto request = commands::buildListBackupsRequest(info(api.base + path), "tok", 5);
    EXPECT_TRUE(request.ok());
    auto response = c.Do(*request);
    if (!response.ok()) return response.error().message;
    // The callback binds no fields, so only reading the body and its JSON syntax can fail here.
    return message(commands::Response{}.Parse(*response, [](json::Fields&) {}));
  };
  EXPECT_EQ(parse("/empty"), "failed to parse response: unexpected end of JSON input");
  for (const char* path : {"/truncated", "/chunked", "/gzip"}) {
    std::string got = parse(path);
    EXPECT_THAT(got, StartsWith("failed to parse response: ")) << path;
    // Longer than the bare prefix means that some cause follows it. Its wording is left open.
    EXPECT_GT(got.size(), std::string("failed to parse response: ").size()) << path;
    EXPECT_THAT(got, testing::Not(HasSubstr("JSON"))) << path << ": the read failure, not JSON";
  }
  // Unlike the three cases above, this one must end in a JSON syntax error and not in a read
  // failure.
  EXPECT_THAT(parse("/garbage"), StartsWith("failed to parse response: invalid character"));
}

TEST_F(WireTest, InfoMessagesFromAnswers) {
  FakeApi api(R"({"routes":[
    {"path":"/none/info","status":404,"body":"{\"features\":{\"incremental_recovery\":true}}"},
    {"path":"/down/info","status":503},
    {"path":"/odd/info","status":500,"reason":"Internal Oddity"},
    {"path":"/empty/info"},
    {"path":"/bad/info","body":"{\"features\":[1]}"},
    {"path":"/both/info","body":"{\"features\":{\"incremental_recovery\":true,\"point_in_time_recovery\":true}}"}]})");
  auto c = client(api);
  auto check = [&](const std::string& path, const std::string& point) {
    return message(kovo::NewClient(api.base + path, c).CheckRestorePointSupport(point));
  };
  // Holds the opening quote and the base. Each expected text adds the path and the closing quote,
  // as in q + "/down/info\"".
  const std::string q = "\"" + api.base;
  // A 404 means that the API has no such endpoint, whatever the body claims: the route's body says
  // incremental recovery is supported and is ignored. The unknown word "weird-word" draws no
  // complaint either, so the status is what decides.
  EXPECT_EQ(check("/none", "weird-word"),
            "this version of the kovo api does not support incremental recovery or point-in-time "
            "recovery");
  // The route names no reason, so the usual phrase for 503 is expected after the code.
  EXPECT_EQ(check("/down", "latest"), "unexpected response from /info endpoint " + q +
                                          "/down/info\": 503 Service Unavailable");
  // The phrase must come from the status line as sent; a client that looked it up by code would
  // print "Internal Server Error" for 500.
  EXPECT_EQ(check("/odd", "latest"),
            "unexpected response from /info endpoint " + q + "/odd/info\": 500 Internal Oddity");
  EXPECT_EQ(check("/empty", "latest"),
            "failed to decode response from /info endpoint " + q + "/empty/info\": EOF");
  // Here "features" is an array where an object is needed. Only the start of the message is fixed,
  // as the decoder's wording follows it.
  EXPECT_THAT(check("/bad", "latest"),
              StartsWith("failed to decode response from /info endpoint " + q + "/bad/info\": "));
  EXPECT_EQ(check("/empty", "point-in-time"),
            "failed to decode response from /info endpoint " + q + "/empty/info\": EOF");
  // The body sets both features to true, so this answer does not show whether point-in-time needs
  // one or both of them.
  EXPECT_EQ(check("/both", "point-in-time"), "OK");
}

// ---- The guard ----

TEST_F(WireTest, PlainHTTPIsRefusedWithoutAnyConnection) {
  FakeApi api(R"({"routes":[{"path":"/v1/service_instances/g-1/backup"},{"path":"/v1/info"}]})");
  auto c = client(api);
  // Drops the scheme so that the loop can put its own in front, once in lower and once in upper
  // case.
  const std::string hostPort = api.plain.substr(std::string("http://").size());
  for (const std::string scheme : {"http", "HTTP"}) {
    auto got = commands::Backup(kUser, info(scheme + "://" + hostPort + "/v1?k=v"), c);
    const std::string target = "http://" + hostPort + "/v1/service_instances/g-1/backup?k=v";
    // Schemes are matched without regard to case: "HTTP" must be refused as well, and the message
    // shows it as "http". The target appears twice, once from the failed command and once from the
    // guard's own text.
    EXPECT_EQ(message(got),
              "http client failed request for " + target + ": http is not allowed, url: " + target);
  }
  EXPECT_EQ(message(kovo::NewClient(api.plain + "/v1", c).CheckRestorePointSupport("latest")),
            "failed to GET endpoint \"" + api.plain +
                "/v1/info\": http is not allowed, url: " + api.plain + "/v1/info");
  // Not even a proxy is contacted.
  http::TransportOptions viaProxy;
  viaProxy.proxy = [&api](const url::URL&) { return api.proxy; };
  http::HTTP proxied(false, http::NewTransport(viaProxy));
  // The guard must act before the transport is used, so a working proxy makes no difference.
  EXPECT_FALSE(commands::Backup(kUser, info(api.plain + "/v1"), proxied).ok());
  // The "connect" kind counts connections, so one that was opened but sent no request would be
  // noticed too.
  EXPECT_THAT(api.Events("plain", "connect"), IsEmpty());
  EXPECT_THAT(api.Events("proxy", "connect"), IsEmpty());

  auto allowed = client(api, true);
  EXPECT_EQ(message(commands::Backup(kUser, info(api.plain + "/v1"), allowed)), "OK");
  // The earlier attempts all failed before sending, so the single request recorded here is the
  // allowed one.
  EXPECT_EQ(api.Events("plain").size(), 1u);
  // Allowing plain HTTP never turns https into it.
  EXPECT_EQ(message(commands::Backup(kUser, info(api.base + "/v1"), allowed)), "OK");
  ASSERT_EQ(api.Events("main").size(), 1u);
  EXPECT_EQ(api.Events("main")[0].Text("tls"), "1.2");
}

TEST_F(WireTest, MissingSchemeIsRefusedByTheInnerClient) {
  // No FakeApi is needed, because the request must fail before any connection is opened.
  auto c = http::New(false, false, settings());
  const std::string target = "kovo.example/v1/service_instances/g-1/backup";
  // Without "://" the URL has an empty scheme. That is not "http", so the guard's "http is not
  // allowed" does not appear, and the error is the one worded with the method and the URL.
  EXPECT_EQ(message(commands::Backup(kUser, info("kovo.example/v1"), c)),
            "http client failed request for " + target + ": Post \"" + target +
                "\": unsupported protocol scheme \"\"");
}

// ---- TLS ----

TEST_F(WireTest, CertificatesAndVersionsAreEnforced) {
  // With validation skipped, the last three cases pass, since their trouble lies in the
  // certificate or its issuer. The tls13 case still fails: the protocol version is settled apart
  // from certificate checks, and skipping must not loosen it.
  struct Case {
    const char* mode;
    bool trustCA;
    bool passesWhenSkipped;
    const char* cause;  // a word of the TLS library's description
  } cases[] = {
      {"tls13", true, false, "protocol version"},
      {"wronghost", true, true, "host name"},
      {"expired", true, true, "expired"},
      {"tls12", false, true, "issuer"},
  };
  for (const auto& k : cases) {
    // The mode is fixed when the child starts, so each case needs a fresh server with its own
    // ports and authority.
    FakeApi api(R"({"routes":[{"path":"/v1/service_instances/g-1/backup"}]})", k.mode);
    // An empty path leaves the fake API's authority out of the roots, which is what makes the
    // plain tls12 case fail on the issuer.
    auto verified = http::New(false, false, settings(k.trustCA ? api.ca : ""));
    std::string got = message(commands::Backup(kUser, info(api.base + "/v1"), verified));
    EXPECT_THAT(got, StartsWith("http client failed request for " + api.base +
                                "/v1/service_instances/g-1/backup: Post \"" + api.base +
                                "/v1/service_instances/g-1/backup\": "))
        << k.mode;
    EXPECT_THAT(got, HasSubstr(k.cause));
    auto skipping = http::New(false, true, settings(k.trustCA ? api.ca : ""));
    // Compares two booleans, so a case that should still fail is checked by the same line as one
    // that should pass.
    EXPECT_EQ(message(commands::Backup(kUser, info(api.base + "/v1"), skipping)) == "OK",
              k.passesWhenSkipped)
        << k.mode;
  }
}

TEST_F(WireTest, ResponseHeadersUpToOneMiBAreRead) {
  // The limit is 1 MiB, or 1,048,576 bytes. This value has 921,600 and must be read whole; the
  // next has 1,126,400 and must be refused. The gap on both sides leaves room for the other header
  // lines.
  const std::string big(900 * 1024, 'h');
  const std::string huge(1100 * 1024, 'h');
  FakeApi api(R"({"routes":[
    {"path":"/big","headers":{"X-Big":")" +
              big + R"("},"body":"{}"},
    {"path":"/huge","headers":{"X-Big":")" +
              huge + R"("},"body":"{}"}]})");
  auto c = client(api);
  auto read = c.Do(*http::NewRequest("GET", api.base + "/big"));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->Header.Get("X-Big"), big);
  EXPECT_EQ(read->Body, "{}");
  auto refused = c.Do(*http::NewRequest("GET", api.base + "/huge"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "Get \"" + api.base + "/huge\": response header larger than 1 MiB");
}

TEST_F(WireTest, RootsFromAHashedDirectory) {
  FakeApi api(R"({"routes":[{"path":"/v1/x"}]})");
  // The authority under its OpenSSL subject-hash name, as c_rehash lays it out.
  FILE* pem = fopen(api.ca.c_str(), "r");
  ASSERT_NE(pem, nullptr);
  X509* ca = PEM_read_X509(pem, nullptr, nullptr, nullptr);
  fclose(pem);
  ASSERT_NE(ca, nullptr);
  char name[16];
  // Eight hex digits, ".0" and the closing zero take 11 of the 16 bytes. OpenSSL finds a root in a
  // directory by this name, and the suffix counts certificates that share a hash, starting at 0.
  snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
  X509_free(ca);
  // The process id keeps test runs that share a temporary directory apart.
  const std::string dir = testing::TempDir() + "/kovo-hashed-" + std::to_string(getpid());
  const std::string empty = dir + "-empty";
  ASSERT_EQ(system(("rm -rf " + dir + " " + empty + " && mkdir -p " + dir + " " + empty +
                    " && cp " + api.ca + " " + dir + "/" + name)
                       .c_str()),
            0);
  // Returns the status code as text or the error message, so both outcomes fit one comparison. The
  // file setting stays empty, which leaves the directory as the source of the roots.
  auto get = [&api](const std::string& caPath) {
    auto c = http::New(false, false, settings("", caPath));
    auto got = c.Do(*http::NewRequest("GET", api.base + "/v1/x"));
    return got.ok() ? std::to_string(got->StatusCode) : got.error().message;
  };
  EXPECT_EQ(get(dir), "200");
  // The failure with an empty directory shows that the 200 above came from the hashed file and not
  // from roots found elsewhere.
  EXPECT_THAT(get(empty), HasSubstr("certificate verification failed: unable to get local issuer"));
  // A list of directories, as OpenSSL reads it.
  EXPECT_EQ(get(empty + ":" + dir), "200");
  EXPECT_EQ(system(("rm -rf " + dir + " " + empty).c_str()), 0);
}

TEST_F(WireTest, TLSSecretsAreNeverWritten) {
  FakeApi api(R"({"routes":[{"path":"/v1/x"}]})");
  const std::string keylog = testing::TempDir() + "/kovo-keylog-" + std::to_string(getpid());
  // Removes a leftover of an earlier run, as the test judges by whether the file exists at the
  // end.
  unlink(keylog.c_str());
  // Set before the client is made and cleared after the request, so it is in force whether it
  // would be read at setup or during the handshake. Clearing comes before the ASSERT, which could
  // return early and leave the variable set for later tests.
  setenv("SSLKEYLOGFILE", keylog.c_str(), 1);
  auto c = client(api);
  auto got = c.Do(*http::NewRequest("GET", api.base + "/v1/x"));
  unsetenv("SSLKEYLOGFILE");
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_NE(access(keylog.c_str(), F_OK), 0) << "session secrets written to " << keylog;
}

// ---- Redirects ----

TEST_F(WireTest, RedirectChainsStopAfterTenRequests) {
  FakeApi api(R"({"routes":[
    {"path":"/nine","redirects":9,"body":"{}"},
    {"path":"/ten","redirects":10,"body":"{}"}]})");
  auto c = client(api);
  // Nine redirects mean ten requests: the first one and nine that follow. That is exactly the most
  // a chain may use.
  auto nine = http::NewRequest("GET", api.base + "/nine");
  auto reached = c.Do(*nine);
  ASSERT_TRUE(reached.ok()) << reached.error().message;
  EXPECT_EQ(reached->StatusCode, 200);
  auto ten = http::NewRequest("GET", api.base + "/ten");
  auto stopped = c.Do(*ten);
  ASSERT_FALSE(stopped.ok());
  // The tenth redirect would need an eleventh request. The error names that next URL, "hop=10",
  // which is not sent.
  EXPECT_EQ(stopped.error().message,
            "Get \"" + api.base + "/ten?hop=10\": stopped after 10 redirects");
  // Ten requests for the chain that arrives and ten for the one that is stopped. A count of 21
  // would mean that the refused hop went out after all.
  EXPECT_EQ(api.Events("main").size(), 10u + 10u);
}

TEST_F(WireTest, RedirectsKeepOrDropMethodBodyAndToken) {
  FakeApi api(R"({"routes":[
    {"path":"/same","status":307,"location":"/same-target"},
    {"path":"/same-target"},
    {"path":"/cross","status":307,"location":"{localhost}/cross-target"},
    {"path":"/cross-target"},
    {"path":"/see-other","status":303,"location":"/after"},
    {"path":"/after"},
    {"path":"/down","status":302,"location":"{plain}/down-target"},
    {"path":"/down-target"}]})");
  // Sends the same POST with body, token and content type to each route, so differences at the
  // targets come from the redirect alone.
  auto post = [&](http::HTTP& c, const std::string& path) {
    auto r = http::NewRequest("POST", api.base + path, std::string("{\"a\":1}"));
    r->Header.Set("Authorization", "secret");
    r->Header.Set("Content-Type", "application/json");
    auto got = c.Do(*r);
    return got.ok() ? std::string("OK") : got.error().message;
  };
  auto c = client(api);
  EXPECT_EQ(post(c, "/same"), "OK");
  EXPECT_EQ(post(c, "/cross"), "OK");
  EXPECT_EQ(post(c, "/see-other"), "OK");
  // The guard applies to redirect targets as well, not just to the first URL. The message says
  // "Post", the method of the original request, although the follow-up to a 302 goes out as a GET,
  // as checked at the end.
  EXPECT_EQ(post(c, "/down"), "Post \"" + api.plain + "/down-target\": http is not allowed, url: " +
                                  api.plain + "/down-target");
  EXPECT_THAT(api.Events("plain", "connect"), IsEmpty());
  auto allowed = client(api, true);
  EXPECT_EQ(post(allowed, "/down"), "OK");

  auto requests = api.Events("main");
  // Returns a copy of the first request with that path. When there is none, it records a failure
  // and returns an empty event, so the remaining checks still run.
  auto find = [&](const std::string& path) {
    for (const auto& r : requests) {
      if (r.Text("path") == path) return r;
    }
    ADD_FAILURE() << "no request to " << path;
    return kovotest::Event{};
  };
  // A 307 to the same host keeps everything: method, body and token.
  auto same = find("/same-target");
  EXPECT_EQ(same.Text("method"), "POST");
  EXPECT_EQ(same.Text("body"), "{\"a\":1}");
  EXPECT_THAT(same.HeaderValues("Authorization"), ElementsAre("secret"));
  auto cross = find("/cross-target");
  EXPECT_EQ(cross.Text("host"), "localhost:" + port(api.base));
  EXPECT_EQ(cross.Text("method"), "POST");
  EXPECT_EQ(cross.Text("body"), "{\"a\":1}");
  EXPECT_THAT(cross.HeaderValues("Authorization"), IsEmpty());
  // A 303 turns the POST into a GET without body or Content-Length. The host stays the same, so
  // the token is still sent.
  auto after = find("/after");
  EXPECT_EQ(after.Text("method"), "GET");
  EXPECT_EQ(after.Text("body"), "");
  EXPECT_THAT(after.HeaderValues("Content-Length"), IsEmpty());
  EXPECT_THAT(after.HeaderValues("Authorization"), ElementsAre("secret"));
  auto plain = api.Events("plain");
  // "/down" was posted twice, but the refused attempt did not reach this listener, so one request
  // is left.
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].Text("method"), "GET");
  EXPECT_THAT(plain[0].HeaderValues("Authorization"), IsEmpty());
  // Going from https to http must not reveal the earlier URL in a Referer header.
  EXPECT_THAT(plain[0].HeaderValues("Referer"), IsEmpty());
}

TEST_F(WireTest, ResetConnectionIsARequestFailure) {
  FakeApi api(R"({"routes":[{"path":"/v1/service_instances/g-1/backup","fault":"reset"}]})");
  auto c = client(api);
  const std::string target = api.base + "/v1/service_instances/g-1/backup";
  // Only the start is fixed, because the text after it describes the broken connection and may
  // vary by system.
  EXPECT_THAT(
      message(commands::Backup(kUser, info(api.base + "/v1"), c)),
      StartsWith("http client failed request for " + target + ": Post \"" + target + "\": "));
}

// ---- Proxies ----

TEST_F(WireTest, ProxyCarriesTunnelsAndPlainRequests) {
  FakeApi api(R"({"routes":[{"path":"/v1/x"}]})");
  http::TransportOptions options;
  options.caFile = api.ca;
  // The proxy is set on the transport itself. One given through ClientSettings would be passed
  // over for loopback addresses, as the last test checks.
  options.proxy = [&api](const url::URL&) { return api.proxy; };
  http::HTTP c(true, http::NewTransport(options));
  for (const std::string& base : {api.base, api.plain}) {
    auto r = http::NewRequest("GET", base + "/v1/x");
    r->Header.Set("Authorization", "tok");
    auto got = c.Do(*r);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got->StatusCode, 200);
  }
  auto proxied = api.Events("proxy");
  ASSERT_EQ(proxied.size(), 2u);
  // For https the proxy sees just a CONNECT with host and port. For plain http it gets the request
  // itself, with the full URL in place of a path.
  EXPECT_EQ(proxied[0].Text("method"), "CONNECT");
  EXPECT_EQ(proxied[0].Text("uri"), api.base.substr(std::string("https://").size()));
  // The token belongs inside the tunnel: the proxy must not see it, while the API must receive it,
  // as the last check confirms.
  EXPECT_THAT(proxied[0].HeaderValues("Authorization"), IsEmpty());
  EXPECT_EQ(proxied[1].Text("method"), "GET");
  EXPECT_EQ(proxied[1].Text("uri"), api.plain + "/v1/x");
  ASSERT_EQ(api.Events("main").size(), 1u);
  EXPECT_THAT(api.Events("main")[0].HeaderValues("Authorization"), ElementsAre("tok"));
}

TEST_F(WireTest, TLSProxyIsCheckedLikeTheAPI) {
  FakeApi api(R"({"routes":[{"path":"/v1/x"}]})");
  // Builds a fresh client per call, so no connection or trust decision is carried over from one
  // case to the next.
  auto get = [&api](const std::string& caFile, bool skip, const std::string& base) {
    http::TransportOptions options;
    options.caFile = caFile;
    options.skipTLSValidation = skip;
    options.proxy = [&api](const url::URL&) { return api.tlsProxy; };
    http::HTTP c(true, http::NewTransport(options));
    auto got = c.Do(*http::NewRequest("GET", base + "/v1/x"));
    return got.ok() ? std::to_string(got->StatusCode) : got.error().message;
  };
  // Trusted through the same roots as the API: a tunnel for https, the
  // request itself for http, both inside TLS to the proxy.
  EXPECT_EQ(get(api.ca, false, api.base), "200");
  EXPECT_EQ(get(api.ca, false, api.plain), "200");
  auto proxied = api.Events("tlsproxy");
  ASSERT_EQ(proxied.size(), 2u);
  EXPECT_EQ(proxied[0].Text("method"), "CONNECT");
  EXPECT_EQ(proxied[0].Text("tls"), "1.2");
  EXPECT_EQ(proxied[1].Text("uri"), api.plain + "/v1/x");

  // Roots that do not hold the proxy's authority: the failure names the proxy.
  const std::string other = testing::TempDir() + "/other-ca.pem";
  {
    // Each FakeApi has its own authority, so this one supplies a well-formed root that did not
    // sign the proxy's certificate. The copy is needed because the destructor deletes the file at
    // the end of the block.
    FakeApi stranger(R"({"routes":[]})");
    ASSERT_EQ(system(("cp " + stranger.ca + " " + other).c_str()), 0);
  }
  EXPECT_EQ(get(other, false, api.base),
            "Get \"" + api.base + "/v1/x\": proxy " + api.tlsProxy +
                ": certificate verification failed: unable to get local issuer certificate");
  // Still two: the handshake with the proxy failed, so no CONNECT was sent.
  EXPECT_EQ(api.Events("tlsproxy").size(), 2u);
  // Skipping validation skips it for the proxy too.
  EXPECT_EQ(get(other, true, api.base), "200");
}

TEST_F(WireTest, SocksProxyCarriesBothSchemes) {
  FakeApi api(R"({"routes":[{"path":"/v1/x"}]})");
  // Leaves host and port, so that each call can add its own scheme and login.
  const std::string address = api.socks.substr(std::string("socks5://").size());
  auto get = [&api](const std::string& proxy, const std::string& base) {
    http::TransportOptions options;
    options.caFile = api.ca;
    options.proxy = [&proxy](const url::URL&) { return proxy; };
    http::HTTP c(true, http::NewTransport(options));
    auto got = c.Do(*http::NewRequest("GET", base + "/v1/x"));
    return got.ok() ? std::to_string(got->StatusCode) : got.error().message;
  };
  EXPECT_EQ(get("socks5h://" + address, api.base), "200");
  EXPECT_EQ(get("socks5h://kovo:s3cret@" + address, api.plain), "200");
  // The user name is shown in the message, but the password must be replaced by "***".
  EXPECT_EQ(get("socks5h://kovo:wrong@" + address, api.base),
            "Get \"" + api.base + "/v1/x\": proxy socks5h://kovo:***@" + address +
                ": SOCKS5: the proxy refused the user name and password");
  auto tunnels = api.Events("socks");
  // The refused login opens no tunnel and is not counted, which leaves the two successful calls in
  // order.
  ASSERT_EQ(tunnels.size(), 2u);
  // The proxy is told the target's host and port, without scheme or path, for https and http
  // alike.
  EXPECT_EQ(tunnels[0].Text("uri"), api.base.substr(std::string("https://").size()));
  EXPECT_THAT(tunnels[0].HeaderValues("User"), IsEmpty());
  EXPECT_EQ(tunnels[1].Text("uri"), api.plain.substr(std::string("http://").size()));
  EXPECT_THAT(tunnels[1].HeaderValues("User"), ElementsAre("kovo"));
  // One request per listener: the attempt with the wrong password must not have reached the API by
  // another way.
  EXPECT_EQ(api.Events("main").size(), 1u);
  EXPECT_EQ(api.Events("plain").size(), 1u);
}

TEST_F(WireTest, LoopbackIsReachedDirectlyWhateverTheEnvironmentSays) {
  FakeApi api(R"({"routes":[{"path":"/v1/x"}]})");
  http::ClientSettings proxied = settings(api.ca);
  // Both settings point to a proxy that would work, so a client that used it would still succeed;
  // only the record can show the difference.
  proxied.proxies = http::ProxyConfig{api.proxy, api.proxy, ""};
  auto c = http::New(true, false, proxied);
  for (const std::string& base : {api.base, api.plain}) {
    auto got = c.Do(*http::NewRequest("GET", base + "/v1/x"));
    ASSERT_TRUE(got.ok()) << got.error().message;
  }
  // Checks for connections rather than requests, so even an unused connection to the proxy would
  // fail the test.
  EXPECT_THAT(api.Events("proxy", "connect"), IsEmpty());
  EXPECT_EQ(api.Events("main").size(), 1u);
  EXPECT_EQ(api.Events("plain").size(), 1u);
}

}  // namespace
