/*
 * Checks the nsswitch.conf reader, the resolv.conf reader and the time bound with tables of
 * literal text, so no test depends on the machine's own settings. Each table row gives an input
 * and the full result expected from it, and one loop runs them all. The bound is tested through
 * ReadResolvConf, so its rows also rely on that reader's defaults and caps.
 */
#include "cli/net/resolver_conf.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(HostLookupOrder, FilesAndDNSInTheOrderOfTheHostsLine) {
  struct Case {
    const char* name;
    std::optional<std::string_view> nsswitch;
    const char* want;
  };
  // The rows cover sources, actions, comments and unreadable files. In "dns[!UNAVAIL=return]
  // files" the source must end at the bracket: `dns` gives b, the action is skipped and `files`
  // adds f, hence "bf". Rows that expect "fb" from text naming only one known source, such as the
  // unclosed action, show that a partial order is thrown away.
  const Case cases[] = {
      {"no file", std::nullopt, "fb"},
      {"no hosts line", "passwd: files\ngroup: files\n", "fb"},
      {"empty hosts line", "hosts:\n", "fb"},
      {"plain", "hosts: files dns\n", "fb"},
      {"dns first", "hosts: dns files\n", "bf"},
      {"files only", "hosts: files\n", "f"},
      {"dns only", "hosts:\tdns\n", "b"},
      {"desktop modules and an action",
       "hosts:          files mdns4_minimal [NOTFOUND=return] dns myhostname\n", "fb"},
      {"modules before both",
       "hosts: mdns4_minimal resolve [!UNAVAIL=return] myhostname sss dns files\n", "bf"},
      // Neither `resolve` nor a name that merely starts like one counts as DNS or files.
      {"look-alike sources", "hosts: files resolve db fake\n", "f"},
      {"only unknown sources", "hosts: sss myhostname\n", "fb"},
      {"action with blanks inside", "hosts: files [ NOTFOUND=return ] dns\n", "fb"},
      {"action glued to a source", "hosts: dns[!UNAVAIL=return] files\n", "bf"},
      {"comments", "# hosts: dns\nhosts: files # dns\n", "f"},
      {"repeated source", "hosts: dns files dns\n", "bf"},
      {"hosts lines add up", "hosts: dns\nhosts: files\n", "bf"},
      // A file that cannot be read as a whole counts as none.
      {"line without a colon", "hosts: dns\nfiles\n", "fb"},
      {"unclosed action", "hosts: dns [NOTFOUND=return\n", "fb"},
      {"other databases ignored", "hostsx: dns\nnetworks: dns\nhosts: files\n", "f"},
      {"no final newline, CRLF", "passwd: files\r\nhosts: dns files", "bf"},
  };
  for (const auto& c : cases) {
    // The row's name is printed on failure, as all rows share this one line.
    EXPECT_EQ(HostLookupOrder(c.nsswitch), c.want) << c.name;
  }
}

// A stand-in for the address check: digits, dots, colons and a zone.
bool looksLikeAddress(std::string_view s) {
  // A rough filter is enough for these rows: "bogus" fails at its 'o', while "fe80::1%eth0" passes
  // because the letters of "eth" are in the set.
  return !s.empty() && s.find_first_not_of("0123456789abcdef.:%eth") == std::string_view::npos;
}

TEST(ReadResolvConf, ServersSearchAndOptionsAsGoReadsThem) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    // Holds nullopt for a file that cannot be read, and a view instead of a C string so that a row
    // can carry NUL bytes with an explicit length.
    std::optional<std::string_view> text;
    const char* hostname;
    V servers;
    V search;
    int ndots, timeout, attempts;
  };
  // Expected wherever a row has no valid `nameserver` line.
  const V local = {"127.0.0.1:53", "[::1]:53"};
  // Each row states all five results, so a setting that changes by accident shows up even in a row
  // about another one. In the row where the last list wins, "search d.test. . e.test" replaces
  // both earlier lines, loses the final dot of its first domain and drops the lone dot, leaving
  // d.test and e.test. In the row below the range, "attempts:x" reads as 0 and is raised to 1,
  // while ndots may stay at 0.
  const Case cases[] = {
      {"no file: local server, the host name's domain",
       std::nullopt,
       "box.corp.example",
       local,
       {"corp.example"},
       1,
       5,
       2},
      {"empty file, host name without a domain", "", "box", local, {}, 1, 5, 2},
      {"host name ending in a dot", "", "box.", local, {}, 1, 5, 2},
      {"first three valid servers only",
       "nameserver 10.0.0.1\nnameserver bogus\nnameserver fd00::2\nnameserver\n"
       "nameserver 10.0.0.3\nnameserver 10.0.0.4\n",
       "",
       {"10.0.0.1:53", "[fd00::2]:53", "10.0.0.3:53"},
       {},
       1,
       5,
       2},
      {"a zone kept", "nameserver fe80::1%eth0\n", "", {"[fe80::1%eth0]:53"}, {}, 1, 5, 2},
      {"last of search and domain wins, final dots dropped",
       "search a.test b.test.\ndomain c.test\nsearch d.test. . e.test\n",
       "h.x.test",
       local,
       {"d.test", "e.test"},
       1,
       5,
       2},
      {"domain line", "search a.test\ndomain c.test\n", "", local, {"c.test"}, 1, 5, 2},
      {"empty search: the host name's domain", "search\n", "h.x.test", local, {"x.test"}, 1, 5, 2},
      {"options", "options ndots:3 timeout:2 attempts:3\n", "", local, {}, 3, 2, 3},
      {"separate lines, last wins",
       "options timeout:4\noptions attempts:1\noptions timeout:1\n",
       "",
       local,
       {},
       1,
       1,
       1},
      {"below the range", "options timeout:0 attempts:x ndots:-1\n", "", local, {}, 0, 1, 1},
      {"capped", "options timeout:99999999999999 attempts:7 ndots:40\n", "", local, {}, 15, 30, 5},
      // What Go does not read cannot lengthen a lookup.
      {"BSD options ignored",
       "options retry:30 retrans:60000 rotate use-vc\n",
       "",
       local,
       {},
       1,
       5,
       2},
      {"comments",
       "#options timeout:3\n; options attempts:3\n#nameserver 10.0.0.9\n",
       "",
       local,
       {},
       1,
       5,
       2},
      {"tabs, CR and no final newline",
       "nameserver\t10.0.0.1\r\noptions\ttimeout:3",
       "",
       {"10.0.0.1:53"},
       {},
       1,
       3,
       2},
      {"not an options line",
       "nameserver 10.0.0.2 options timeout:3\n",
       "",
       {"10.0.0.2:53"},
       {},
       1,
       5,
       2},
      // A NUL byte is only a byte of a word.
      {"NUL bytes",
       std::string_view("\0nameserver 10.0.0.1\nnameserver \0\n\0", 35),
       "",
       local,
       {},
       1,
       5,
       2},
  };
  for (const auto& c : cases) {
    // An empty host name in a row keeps the fallback domain out of the expected search list.
    ResolvConf got = ReadResolvConf(c.text, looksLikeAddress, c.hostname);
    EXPECT_EQ(got.servers, c.servers) << c.name;
    EXPECT_EQ(got.search, c.search) << c.name;
    EXPECT_EQ(got.ndots, c.ndots) << c.name;
    EXPECT_EQ(got.timeoutSeconds, c.timeout) << c.name;
    EXPECT_EQ(got.attempts, c.attempts) << c.name;
  }
}

TEST(LookUpBound, AttemptsTimesTimeoutTimesServersPerCandidateName) {
  struct Case {
    const char* name;
    const char* text;
    std::chrono::seconds want;
  };
  // Written as products to show the factors, in the order timeout, attempts, servers, names. Two
  // search domains make three names, since the bare name is asked too: 2 * 2 * 1 * 3 = 12 s. The
  // fourth server in the second row adds nothing, so the bound stays at 1 * 1 * 3 * 1 = 3 s.
  const Case cases[] = {
      {"defaults, the local pair", "", std::chrono::seconds(5 * 2 * 2)},
      {"twenty servers count as three",
       "nameserver 10.0.0.1\nnameserver 10.0.0.2\nnameserver 10.0.0.3\nnameserver 10.0.0.4\n"
       "options timeout:1 attempts:1\n",
       std::chrono::seconds(3)},
      {"two search domains: three names", "nameserver 10.0.0.1\nsearch a b\noptions timeout:2\n",
       std::chrono::seconds(2 * 2 * 1 * 3)},
      {"the caps", "nameserver 10.0.0.1\noptions timeout:30 attempts:5\n",
       std::chrono::seconds(150)},
  };
  for (const auto& c : cases) {
    // The host name is empty so that it adds no search domain, which would double the rows that
    // have none.
    EXPECT_EQ(LookUpBound(ReadResolvConf(c.text, looksLikeAddress, "")), c.want) << c.name;
  }
}

}  // namespace
}  // namespace net
