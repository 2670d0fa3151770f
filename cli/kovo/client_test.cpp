#include "cli/kovo/client.h"

#include <gtest/gtest.h>

#include <optional>

#include "cli/http/testing/canned.h"

namespace kovo {
namespace {

using FakeDoer = http::Canned<Doer>;

http::Response answer(int code, const char* status, const char* body) {
  http::Response r;
  r.StatusCode = code;
  r.Status = status;
  r.Body = body;
  return r;
}

TEST(CheckRestorePointSupportTest, FeaturesDecideByRestorePoint) {
  const char* kIncremental =
      "incremental recovery is not supported by this data service via the KOVO API";
  const char* kPointInTime =
      "point-in-time recovery is not supported by this data service via the KOVO API";
  const char* kBoth = R"({"features":{"incremental_recovery":true,"point_in_time_recovery":true}})";
  const char* kIncrementalOnly = R"({"features":{"incremental_recovery":true}} trailing text)";
  struct Case {
    const char* body;
    const char* restorePoint;
    const char* want;
  } cases[] = {
      {"{}", "latest", kIncremental},
      {"{}", "full-only", kIncremental},
      {"{}", "point-in-time", kPointInTime},
      {"{}", "Latest", ""},
      {"{}", "anything", ""},
      {kIncrementalOnly, "latest", ""},
      {kIncrementalOnly, "full-only", ""},
      {kIncrementalOnly, "point-in-time", kPointInTime},
      {kBoth, "point-in-time", ""},
      {R"({"FEATURES":{"Point_In_Time_Recovery":true}})", "point-in-time", ""},
  };
  for (const auto& c : cases) {
    FakeDoer doer(answer(200, "200 OK", c.body));
    auto got = NewClient("https://api.example/v1", doer).CheckRestorePointSupport(c.restorePoint);
    EXPECT_EQ(got.ok() ? "" : got.error().message, c.want) << c.body << " / " << c.restorePoint;
  }
}

TEST(CheckRestorePointSupportTest, RequestIsPlainConcatenationWithoutToken) {
  FakeDoer doer(answer(200, "200 OK", "{}"));
  ASSERT_TRUE(NewClient("https://api.example/v1/?x=1", doer).CheckRestorePointSupport("x").ok());
  ASSERT_TRUE(doer.sent.has_value());
  EXPECT_EQ(doer.sent->Method, "GET");
  EXPECT_EQ(doer.sent->URL.String(), "https://api.example/v1/?x=1/info");
  EXPECT_FALSE(doer.sent->Body.has_value());
  EXPECT_TRUE(doer.sent->Header.Fields().empty());
}

TEST(CheckRestorePointSupportTest, Failures) {
  const std::string url = "https://api.example/v1";
  struct Case {
    core::Result<http::Response> answer;
    const char* want;
  } cases[] = {
      {core::Fail("http is not allowed, url: x"),
       "failed to GET endpoint \"https://api.example/v1/info\": http is not allowed, url: x"},
      {answer(404, "404 Not Found", R"({"features":{}})"),
       "this version of the kovo api does not support incremental recovery or point-in-time "
       "recovery"},
      {answer(503, "503 Down For Maintenance", ""),
       "unexpected response from /info endpoint \"https://api.example/v1/info\": 503 Down For "
       "Maintenance"},
      {answer(200, "200 OK", ""),
       "failed to decode response from /info endpoint \"https://api.example/v1/info\": EOF"},
      {answer(200, "200 OK", "{\"features\":"),
       "failed to decode response from /info endpoint \"https://api.example/v1/info\": "
       "unexpected EOF"},
  };
  for (const auto& c : cases) {
    FakeDoer doer(c.answer);
    auto got = NewClient(url, doer).CheckRestorePointSupport("latest");
    ASSERT_FALSE(got.ok()) << c.want;
    EXPECT_EQ(got.error().message, c.want);
  }

  FakeDoer unused(answer(200, "200 OK", "{}"));
  auto got = NewClient("https://api.example/%zz", unused).CheckRestorePointSupport("latest");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message.rfind("failed to construct http request for /info endpoint: ", 0),
            0u)
      << got.error().message;
  EXPECT_FALSE(unused.sent.has_value());
}

TEST(CheckRestorePointSupportTest, MessagesHideThePasswordOfTheURL) {
  const core::Result<http::Response> answers[] = {
      core::Fail("connection refused"),
      answer(503, "503 Down", ""),
      answer(200, "200 OK", "{"),
  };
  for (const auto& a : answers) {
    FakeDoer doer(a);
    auto got =
        NewClient("https://svc:secret@api.example/v1", doer).CheckRestorePointSupport("latest");
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().message.find("\"https://svc:***@api.example/v1/info\""),
              std::string::npos)
        << got.error().message;
    EXPECT_EQ(got.error().message.find("secret"), std::string::npos) << got.error().message;
  }
}

TEST(CheckRestorePointSupportTest, CutBodyReportsTheReadFailureUnlessTheValueIsComplete) {
  http::Response cut = answer(200, "200 OK", "{\"features\":{\"incremental");
  cut.BodyError = core::Fail("transfer closed");
  FakeDoer doer(cut);
  auto got = NewClient("https://a.example", doer).CheckRestorePointSupport("latest");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message,
            "failed to decode response from /info endpoint \"https://a.example/info\": transfer "
            "closed");

  http::Response complete =
      answer(200, "200 OK", R"({"features":{"incremental_recovery":true}} {)");
  complete.BodyError = core::Fail("transfer closed");
  FakeDoer whole(complete);
  EXPECT_TRUE(NewClient("https://a.example", whole).CheckRestorePointSupport("latest").ok());
}

}  // namespace
}  // namespace kovo
