#include "cli/url/port.h"
#include "cli/url/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace url {
namespace {

// Every field of a parsed URL in one line, for comparing in tables.
std::string Fields(const URL& u) {
  std::string user = "-";
  if (u.User) user = u.User->username + (u.User->has_password ? ":" + u.User->password : "");
  return "scheme=" + u.Scheme + " opaque=" + u.Opaque + " user=" + user + " host=" + u.Host +
         " path=" + u.Path + " raw=" + u.RawPath + " query=" + u.RawQuery +
         (u.ForceQuery ? "(forced)" : "") + " frag=" + u.Fragment + " rawfrag=" + u.RawFragment;
}

TEST(UrlParseTest, SplitsReferencesIntoTheirParts) {
  struct Case {
    std::string raw;
    std::string fields;
    std::string rendered;
  };
  const std::vector<Case> cases = {
      {"HTTPS://u%40x:p%3Aw@Example.com:8443/a%2Fb/c%20d?x=1&y#frag%21",
       "scheme=https opaque= user=u@x:p:w host=Example.com:8443 path=/a/b/c d raw=/a%2Fb/c%20d "
       "query=x=1&y frag=frag! rawfrag=frag%21",
       "https://u%40x:p%3Aw@Example.com:8443/a%2Fb/c%20d?x=1&y#frag%21"},
      {"https://api.example.com",
       "scheme=https opaque= user=- host=api.example.com path= raw= "
       "query= frag= rawfrag=",
       "https://api.example.com"},
      {"api/v1", "scheme= opaque= user=- host= path=api/v1 raw= query= frag= rawfrag=", "api/v1"},
      {"/a b?",
       "scheme= opaque= user=- host= path=/a b raw=/a b query=(forced) frag= rawfrag=", "/a%20b?"},
      {"mailto:joe@example.com",
       "scheme=mailto opaque=joe@example.com user=- host= path= raw= "
       "query= frag= rawfrag=",
       "mailto:joe@example.com"},
      {"file:/etc/x",
       "scheme=file opaque= user=- host= path=/etc/x raw= query= frag= rawfrag=", "file:/etc/x"},
      {"file:///etc/x",
       "scheme=file opaque= user=- host= path=/etc/x raw= query= frag= rawfrag=", "file:///etc/x"},
      {"//h/p", "scheme= opaque= user=- host=h path=/p raw= query= frag= rawfrag=", "//h/p"},
      {"///p", "scheme= opaque= user=- host= path=///p raw= query= frag= rawfrag=", "///p"},
      {"http://[fe80::1%25en0]:80/",
       "scheme=http opaque= user=- host=[fe80::1%en0]:80 path=/ "
       "raw= query= frag= rawfrag=",
       "http://[fe80::1%25en0]:80/"},
      {"http://h/a+b;c=d,e$f&g:h@i!j",
       "scheme=http opaque= user=- host=h path=/a+b;c=d,e$f&g:h@i!j "
       "raw=/a+b;c=d,e$f&g:h@i!j query= frag= rawfrag=",
       "http://h/a+b;c=d,e$f&g:h@i!j"},
      {"http://h:/x?q#",
       "scheme=http opaque= user=- host=h: path=/x raw= query=q frag= rawfrag=", "http://h:/x?q"},
      {"http://@h",
       "scheme=http opaque= user= host=h path= raw= query= frag= rawfrag=", "http://@h"},
      {"*", "scheme= opaque= user=- host= path=* raw= query= frag= rawfrag=", "*"},
      {"", "scheme= opaque= user=- host= path= raw= query= frag= rawfrag=", ""},
      {"http://h/\xC3\xA9",
       "scheme=http opaque= user=- host=h path=/\xC3\xA9 raw=/\xC3\xA9 query= frag= "
       "rawfrag=",
       "http://h/%C3%A9"},
  };
  for (const auto& c : cases) {
    const auto u = Parse(c.raw);
    ASSERT_TRUE(u.ok()) << c.raw << ": " << u.error().message;
    EXPECT_EQ(Fields(*u), c.fields) << c.raw;
    EXPECT_EQ(u->String(), c.rendered) << c.raw;
  }
}

TEST(UrlParseTest, RefusesWithTheReferenceReasons) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":foo", R"(parse ":foo": missing protocol scheme)"},
      {"a:b/c:d", ""},
      {"ab:c", ""},
      {"1ab:c", R"(parse "1ab:c": first path segment in URL cannot contain colon)"},
      {"x/y:z", ""},
      {"http://h/\x01", R"(parse "http://h/\x01": net/url: invalid control character in URL)"},
      {"http://h/\x7f", R"(parse "http://h/\x7f": net/url: invalid control character in URL)"},
      {"http://h/%zz", R"(parse "http://h/%zz": invalid URL escape "%zz")"},
      {"http://h/%4", R"(parse "http://h/%4": invalid URL escape "%4")"},
      {"http://h/x#%g1", R"(parse "http://h/x#%g1": invalid URL escape "%g1")"},
      {"http://h:x/", R"(parse "http://h:x/": invalid port ":x" after host)"},
      {"http://[::1]x/", R"(parse "http://[::1]x/": invalid port "x" after host)"},
      {"http://[::1/", R"(parse "http://[::1/": missing ']' in host)"},
      {"http://a b/", R"(parse "http://a b/": invalid character " " in host name)"},
      {"http://a%41/", R"(parse "http://a%41/": invalid URL escape "%41")"},
      {"http://u{x}@h/", R"(parse "http://u{x}@h/": net/url: invalid userinfo)"},
      {"http://u:%zz@h/", R"(parse "http://u:%zz@h/": invalid URL escape "%zz")"},
      // Control characters are refused in the fragment too; messages name the whole value.
      {"http://h/#a\tb", R"(parse "http://h/#a\tb": net/url: invalid control character in URL)"},
      {"http://h:x/#f", R"(parse "http://h:x/#f": invalid port ":x" after host)"},
  };
  for (const auto& [raw, message] : cases) {
    const auto u = Parse(raw);
    EXPECT_EQ(u.ok() ? "" : u.error().message, message) << raw;
  }
}

TEST(UrlRenderTest, RedactsPasswordsAndSplitsHostAndPort) {
  const auto u = Parse("https://us%20er:se%2Fcret@h.example:8443/p");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->String(), "https://us%20er:se%2Fcret@h.example:8443/p");
  EXPECT_EQ(u->Redacted(), "https://us er:***@h.example:8443/p");
  EXPECT_EQ(Parse("https://user@h/p")->Redacted(), "https://user@h/p");
  struct HostCase {
    std::string host, name, port;
  };
  for (const auto& c : std::vector<HostCase>{{"h:80", "h", "80"},
                                             {"h:", "h", ""},
                                             {"h", "h", ""},
                                             {"[::1]:443", "::1", "443"},
                                             {"[::1]", "::1", ""},
                                             {"h:x", "h:x", ""}}) {
    URL v;
    v.Host = c.host;
    EXPECT_EQ(v.Hostname(), c.name) << c.host;
    EXPECT_EQ(v.Port(), c.port) << c.host;
  }
}

TEST(UrlRenderTest, PutsSlashBeforeRelativePathAndKeepsValidRawPath) {
  URL u = *Parse("https://h?q=1#f");
  u.Path = "service_instances/g 1/backup";
  EXPECT_EQ(u.String(), "https://h/service_instances/g%201/backup?q=1#f");
  u.Path = "/a";
  u.RawPath = "/%61";  // a valid encoding of the path is kept
  EXPECT_EQ(u.EscapedPath(), "/%61");
  u.RawPath = "/%62";  // one of another path is not
  EXPECT_EQ(u.EscapedPath(), "/a");
  URL relative;
  relative.Path = "a:b";
  EXPECT_EQ(relative.String(), "./a:b");
}

TEST(UrlPathTest, CleansAndJoinsLikeGoPath) {
  const std::vector<std::pair<std::string, std::string>> clean = {
      {"", "."},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../../a/..", "../.."},
      {"./", "."},
      {"a/b/c/../../..", "."},
      {"/a/..b/c", "/a/..b/c"},
  };
  for (const auto& [in, out] : clean) EXPECT_EQ(CleanPath(in), out) << in;
  EXPECT_EQ(JoinPath({"", "service_instances", "g", "backup"}), "service_instances/g/backup");
  EXPECT_EQ(JoinPath({"/", "backups"}), "/backups");
  EXPECT_EQ(JoinPath({"/api/", "", "x/"}), "/api/x");
  EXPECT_EQ(JoinPath({"", ""}), "");
}

TEST(UrlQueryTest, EncodesInKeyOrderWithPlusForSpace) {
  EXPECT_EQ(EncodeQuery({{"service_instance_guid", {"g 1/&="}}, {"limit", {"-5"}}}),
            "limit=-5&service_instance_guid=g+1%2F%26%3D");
  EXPECT_EQ(EncodeQuery({{"b", {"1", "2"}}, {"a~", {""}}, {"\xC3\xA9", {"*"}}}),
            "a~=&b=1&b=2&%C3%A9=%2A");
  EXPECT_EQ(EncodeQuery({}), "");
  EXPECT_EQ(QueryEscape("a-_.~ +?"), "a-_.~+%2B%3F");
  EXPECT_EQ(PathEscape("/a b/$&+,:;=@?!#%"), "/a%20b/$&+,:;=@%3F%21%23%25");
  // Strict encoding: reserved and sub-delimiters too, a space as %20.
  EXPECT_EQ(PercentEncode("my db,1%"), "my%20db%2C1%25");
  EXPECT_EQ(PercentEncode("AZaz09-._~!$&'()*+/:;=?@[]#\x5c"),
            "AZaz09-._~%21%24%26%27%28%29%2A%2B%2F%3A%3B%3D%3F%40%5B%5D%23%5C");
  EXPECT_EQ(PercentEncode(std::string("\xC3\xA9\x00\xFF", 4)), "%C3%A9%00%FF");
  EXPECT_EQ(PercentEncode(""), "");
}

// The examples of RFC 3986 section 5.4 and the cases redirects meet.
TEST(UrlResolveTest, ReferencesResolveAgainstTheBase) {
  const struct {
    const char* base;
    const char* ref;
    const char* want;
  } cases[] = {
      {"http://a/b/c/d;p?q", "g:h", "g:h"},
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "g?y#s", "http://a/b/c/g?y#s"},
      {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "../..", "http://a/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
      {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
      {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"https://h/a/b?q=1", "https://other:8/x/../y", "https://other:8/y"},
      {"https://h/a/b/", "../c?d=2", "https://h/a/c?d=2"},
      {"https://u:p@h/a", "//other/p", "https://other/p"},
      {"https://u:p@h/a", "/b", "https://u:p@h/b"},
      {"https://h/a/b", "http://h/%2Fx", "http://h/%2Fx"},
      {"https://h/a%2Fb/c", "d", "https://h/a%2Fb/d"},
      {"https://h/a#f", "", "https://h/a#f"},
  };
  for (const auto& c : cases) {
    const auto base = Parse(c.base);
    const auto ref = Parse(c.ref);
    ASSERT_TRUE(base.ok() && ref.ok()) << c.base << " + " << c.ref;
    EXPECT_EQ(ResolveReference(*base, *ref).String(), c.want) << c.base << " + " << c.ref;
  }
}

// Messages never show a password, parsed or not, and never a URL longer than 2 KiB.
TEST(UrlShownTest, HidesPasswordsAndCutsLongTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://u:Pr0xyPw-77@h:8080/x", "http://u:***@h:8080/x"},
      {"http://u@h/x", "http://u@h/x"},
      {"http://u:@h", "http://u:***@h"},
      // The last "@" of the authority ends the user part; the first ":" starts the password.
      {"https://ada:50%off@proxy:3128", "https://ada:***@proxy:3128"},
      {"//a:b:c@d@h?q=1@2", "//a:***@h?q=1@2"},
      {"http://h/p?next=http://v:pw@i/", "http://h/p?next=http://v:***@i/"},
      {"http://u:p@h:70000/a\x01", "http://u:***@h:70000/a\x01"},
      {"/relative/a:b@c", "/relative/a:b@c"},
      {"mailto:x:y@z", "mailto:x:y@z"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ShownText(in), out) << in;

  const std::string longPath = "https://u:pw@h/" + std::string(4000, 'a');
  const std::string shown = ShownText(longPath);
  EXPECT_EQ(shown, "https://u:***@h/" + std::string(2048 - 16, 'a') + "…");
  // The cut never splits a UTF-8 sequence.
  const std::string accents = "http://h/" + std::string(2038, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9";
  EXPECT_EQ(ShownText(accents), "http://h/" + std::string(2038, 'a') + "…");
  EXPECT_EQ(ShownText("http://h/" + std::string(2037, 'a') + "\xC3\xA9\xC3\xA9"),
            "http://h/" + std::string(2037, 'a') + "\xC3\xA9…");
  EXPECT_EQ(ShownText(std::string(2048, 'x')), std::string(2048, 'x'));

  auto parsed = Parse("https://u:s%3Acret@h/" + std::string(3000, 'p'));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->Shown().size(), 2048 + std::string("…").size());
  EXPECT_EQ(parsed->Shown().rfind("https://u:***@h/ppp", 0), 0u);
}

TEST(UrlShownTest, ParseFailuresNameTheTextWithoutItsPassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://ada:50%off@host:3128",
       R"(parse "http://ada:***@host:3128": invalid URL escape in the password)"},
      {"http://u:secret@h:port/",
       R"(parse "http://u:***@h:port/": invalid port ":port" after host)"},
      {"http://u%zz:pw@h", R"(parse "http://u%zz:***@h": invalid URL escape "%zz")"},
      {"http://h/%zz", R"(parse "http://h/%zz": invalid URL escape "%zz")"},
  };
  for (const auto& [in, out] : cases) {
    auto parsed = ParseShown(in);
    ASSERT_FALSE(parsed.ok()) << in;
    EXPECT_EQ(parsed.error().message, out);
  }
  EXPECT_TRUE(ParseShown("https://u:p@h/").ok());
}

TEST(UrlPortTest, OnlyOneTo65535) {
  for (const char* bad : {"", "0", "65536", "70000", "99999999999999999999", "+80", "8a", " 80"}) {
    EXPECT_FALSE(PortNumber(bad).has_value()) << bad;
  }
  EXPECT_EQ(PortNumber("1"), 1u);
  EXPECT_EQ(PortNumber("065535"), 65535u);
  EXPECT_EQ(InvalidPort("70000").message, "dial tcp: address 70000: invalid port");
}

TEST(UrlPortTest, SchemesHaveTheirDefaultPorts) {
  const struct {
    const char* url;
    const char* port;
  } cases[] = {
      {"http://h/", "80"},     {"https://h/", "443"},  {"socks5://h", "1080"},
      {"socks5h://h", "1080"}, {"ftp://h/", ""},       {"https://h:8443/", "8443"},
      {"http://[::1]/", "80"}, {"https://h:/", "443"},
  };
  for (const auto& c : cases) {
    const auto u = Parse(c.url);
    ASSERT_TRUE(u.ok()) << c.url;
    EXPECT_EQ(PortOrDefault(*u), c.port) << c.url;
  }
  EXPECT_EQ(DefaultPort("HTTPS"), "");  // schemes are compared as parsed: lower case
}

}  // namespace
}  // namespace url
