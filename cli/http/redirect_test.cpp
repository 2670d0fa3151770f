#include "cli/http/redirect.h"

#include <gtest/gtest.h>

namespace http {
namespace {

url::URL parse(const char* text) {
  auto u = url::Parse(text);
  EXPECT_TRUE(u.ok()) << text;
  return u.ok() ? *u : url::URL{};
}

TEST(RedirectTest, LocationIsResolvedAgainstTheRequestURL) {
  struct Case {
    const char* base;
    const char* location;
    const char* want;
  } cases[] = {
      {"https://h/a/b?q=1", "https://other:8/x/../y", "https://other:8/y"},
      {"https://h/a/b?q=1", "/root", "https://h/root"},
      {"https://h/a/b?q=1", "c", "https://h/a/c"},
      {"https://h/a/b/", "../c?d=2", "https://h/a/c?d=2"},
      {"https://h/a/b?q=1", "?z=3", "https://h/a/b?z=3"},
      {"https://u:p@h/a", "//other/p", "https://other/p"},
      {"https://u:p@h/a", "/b", "https://u:p@h/b"},
      {"https://h/a/b", "http://h/%2Fx", "http://h/%2Fx"},
  };
  for (const auto& c : cases) {
    auto got = ResolveLocation(parse(c.base), c.location);
    ASSERT_TRUE(got.ok()) << c.location << ": " << got.error().message;
    EXPECT_EQ(got->String(), c.want) << c.base << " + " << c.location;
  }
  auto bad = ResolveLocation(parse("https://h/"), "http://[::1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message.rfind("failed to parse Location header \"http://[::1\": ", 0), 0u)
      << bad.error().message;
}

TEST(RedirectTest, MethodAndBodyFollowTheStatus) {
  struct Case {
    const char* method;
    int status;
    bool follow;
    const char* next;
    bool body;
  } cases[] = {
      {"POST", 301, true, "GET", false}, {"POST", 302, true, "GET", false},
      {"POST", 303, true, "GET", false}, {"GET", 302, true, "GET", false},
      {"POST", 307, true, "POST", true}, {"POST", 308, true, "POST", true},
      {"POST", 200, false, "", false},   {"POST", 304, false, "", false},
  };
  for (const auto& c : cases) {
    RedirectPlan plan = RedirectBehavior(c.method, c.status);
    EXPECT_EQ(plan.follow, c.follow) << c.status;
    EXPECT_EQ(plan.method, c.next) << c.status;
    EXPECT_EQ(plan.includeBody, c.body) << c.status;
  }
}

TEST(RedirectTest, OriginComparesSchemeHostAndPort) {
  EXPECT_TRUE(SameOrigin(parse("https://H.example/a"), parse("https://h.example:443/b")));
  EXPECT_FALSE(SameOrigin(parse("https://h.example/"), parse("http://h.example/")));
  EXPECT_FALSE(SameOrigin(parse("https://h.example/"), parse("https://h.example:8443/")));
  EXPECT_FALSE(SameOrigin(parse("https://127.0.0.1:9/"), parse("https://localhost:9/")));
  EXPECT_FALSE(SameOrigin(parse("https://h.example/"), parse("https://sub.h.example/")));
}

TEST(RedirectTest, RefererDropsUserAndIsNotSentToPlainHTTP) {
  EXPECT_EQ(RefererFor(parse("https://u:p@h/a?q"), parse("https://h/b")), "https://h/a?q");
  EXPECT_EQ(RefererFor(parse("https://h/a"), parse("http://h/b")), "");
  EXPECT_EQ(RefererFor(parse("http://h/a"), parse("https://h/b")), "http://h/a");
}

}  // namespace
}  // namespace http
