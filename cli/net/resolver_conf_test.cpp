/*
 * Checks HostLookupOrder and ReadResolvOptions against tables of literal file text, without
 * touching the system's files. Each row pairs a text with the result expected from it, and a loop
 * reports a mismatch under the row's name. A new rule in either reader can be covered by adding a
 * row.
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
  // Expecting "fb" has two meanings here: the line really lists files before dns, or the reader
  // fell back. "hosts: dns" followed by a line without a colon is the second kind, as the b
  // already found must not survive.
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
    EXPECT_EQ(HostLookupOrder(c.nsswitch), c.want) << c.name;
  }
}

TEST(ReadResolvOptions, TimeoutAndAttempts) {
  struct Case {
    const char* name;
    const char* text;
    // nullopt expects the option to be left unset, so a row can tell "no line gave it" from any
    // number.
    std::optional<int> timeout;
    std::optional<int> attempts;
  };
  // "timeout:99999999999999" checks both the overflow guard and the cap of 30, while "attempts:x"
  // has no digits, reads as 0 and is raised to 1. An `options` word later in a `nameserver` line
  // must set nothing, because only the first word decides the kind of line.
  const Case cases[] = {
      {"none", "nameserver 10.0.0.2\nsearch example.com\n", std::nullopt, std::nullopt},
      {"both", "options timeout:2 attempts:3 ndots:2\n", 2, 3},
      {"separate lines, last wins", "options timeout:4\noptions attempts:1\noptions timeout:1\n", 1,
       1},
      {"below one counts as one", "options timeout:0 attempts:x\n", 1, 1},
      {"capped", "options timeout:99999999999999 attempts:7\n", 30, 5},
      {"comments", "#options timeout:3\n; options attempts:2\n", std::nullopt, std::nullopt},
      {"tabs and no newline", "options\ttimeout:3", 3, std::nullopt},
      {"not an options line", "nameserver 10.0.0.2 options timeout:3\n", std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    ResolvOptions got = ReadResolvOptions(c.text);
    EXPECT_EQ(got.timeoutSeconds, c.timeout) << c.name;
    EXPECT_EQ(got.attempts, c.attempts) << c.name;
  }
}

}  // namespace
}  // namespace net
