#include "cli/http/request_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace http {
namespace {

std::string fields(const char* urlText, const std::vector<Header::Field>& set) {
  auto r = NewRequest("GET", urlText);
  EXPECT_TRUE(r.ok()) << urlText;
  if (!r.ok()) return "";
  for (const auto& [name, value] : set) r->Header.Add(name, value);
  std::string out;
  const Header sent = RequestFields(*r, "kovo/1.2.3");
  for (const auto& [name, value] : sent.Fields()) out += name + ": " + value + "\n";
  return out;
}

TEST(RequestFieldsTest, HostFirstCallerNextDefaultsLast) {
  const std::string agent = "User-Agent: kovo/1.2.3\n";
  struct Case {
    const char* url;
    std::vector<Header::Field> set;
    std::string want;
  } cases[] = {
      {"https://api.example/x", {}, "Host: api.example\n" + agent + "Accept-Encoding: gzip\n"},
      {"https://api.example:8443/x",
       {{"Host", "ignored"}, {"Authorization", "bearer t"}, {"Content-Type", "application/json"}},
       "Host: api.example:8443\nAuthorization: bearer t\nContent-Type: application/json\n" + agent +
           "Accept-Encoding: gzip\n"},
      // The URL's user part becomes Basic credentials unless the caller set some.
      {"https://u:p%40ss@api.example/x",
       {},
       "Host: api.example\n" + agent + "Authorization: Basic dTpwQHNz\nAccept-Encoding: gzip\n"},
      {"https://u:pw@api.example/x",
       {{"Authorization", "bearer t"}},
       "Host: api.example\nAuthorization: bearer t\n" + agent + "Accept-Encoding: gzip\n"},
      // The caller's own name, encoding or range stays alone.
      {"https://api.example/x",
       {{"User-Agent", "mine"}, {"Range", "bytes=0-1"}},
       "Host: api.example\nUser-Agent: mine\nRange: bytes=0-1\n"},
      {"https://api.example/x",
       {{"Accept-Encoding", "identity"}},
       "Host: api.example\nAccept-Encoding: identity\n" + agent},
      // An IPv6 zone stays on this machine.
      {"https://[fe80::1%25eth0]:8443/x",
       {},
       "Host: [fe80::1]:8443\n" + agent + "Accept-Encoding: gzip\n"},
      {"https://[::1]/x", {}, "Host: [::1]\n" + agent + "Accept-Encoding: gzip\n"},
  };
  for (const auto& k : cases) EXPECT_EQ(fields(k.url, k.set), k.want) << k.url;
}

TEST(RequestFieldsTest, FramingFieldsAreOursOnTheWire) {
  struct Case {
    const char* method;
    const char* url;
    std::optional<std::string> body;
    const char* proxy;  // nullptr: direct
    std::string want;
  } cases[] = {
      {"POST", "https://api.example/x", std::string("{}"), nullptr,
       "Host: api.example\nX-A: 1\nContent-Length: 2\n"},
      {"POST", "https://api.example/x", std::nullopt, nullptr,
       "Host: api.example\nX-A: 1\nContent-Length: 0\n"},
      {"GET", "https://api.example/x", std::nullopt, nullptr, "Host: api.example\nX-A: 1\n"},
      // A plain request through a proxy carries the proxy's credentials; a tunnelled one does not.
      {"GET", "http://api.example/x", std::nullopt, "http://u:p@proxy:3128",
       "Host: api.example\nX-A: 1\nProxy-Authorization: Basic dTpw\n"},
      {"GET", "https://api.example/x", std::nullopt, "http://u:p@proxy:3128",
       "Host: api.example\nX-A: 1\n"},
      {"GET", "http://api.example/x", std::nullopt, "http://proxy:3128",
       "Host: api.example\nX-A: 1\n"},
  };
  for (const auto& c : cases) {
    auto target = url::Parse(c.url);
    ASSERT_TRUE(target.ok());
    std::optional<url::URL> proxy;
    if (c.proxy != nullptr) proxy = *url::Parse(c.proxy);
    Header fields;
    fields.Add("Host", "api.example");
    fields.Add("Content-Length", "99");
    fields.Add("X-A", "1");
    fields.Add("transfer-encoding", "chunked");
    fields.Add("Connection", "close");
    std::string got;
    const Header wire = WireFields(fields, c.method, c.body, *target, proxy ? &*proxy : nullptr);
    for (const auto& [name, value] : wire.Fields()) got += name + ": " + value + "\n";
    EXPECT_EQ(got, c.want) << c.method << " " << c.url;
  }
}

TEST(RequestFieldsTest, RequestTargetIsAbsoluteOnlyForPlainRequestsThroughAProxy) {
  auto u = url::Parse("http://api.example:8080/a%20b?q=1");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(RequestTarget(*u, false), "/a%20b?q=1");
  EXPECT_EQ(RequestTarget(*u, true), "http://api.example:8080/a%20b?q=1");
  auto s = url::Parse("https://api.example");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(RequestTarget(*s, true), "/");
}

TEST(RequestFieldsTest, Base64PadsEveryLength) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& k : cases) EXPECT_EQ(Base64(k.in), k.out) << k.in;
}

}  // namespace
}  // namespace http
