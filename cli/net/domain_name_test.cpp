/*
 * Runs IsDomainName over a table of names, then RefuseOddName over hosts it must refuse and hosts
 * it must let through. The second function asks the first, so both tests lean on the same rule. A
 * refused host is one that is no address literal, no domain name and not digits and dots alone.
 */
#include "cli/net/domain_name.h"

#include <gtest/gtest.h>

#include <string>

namespace net {
namespace {

// The answers of Go 1.19's isDomainName.
TEST(DomainNameTest, GoesByGosRule) {
  const std::string label63(63, 'a');
  // The length is 3 x 63 + 3 dots + 61 = 253 bytes, the most a name may have without a final dot.
  // The table adds a dot (254, accepted) or a letter (254, refused for its length alone, the last
  // label being only 62).
  const std::string long253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  struct Case {
    std::string name;
    bool domain;
  } cases[] = {
      {"example.com", true},
      {"api.example.com.", true},
      {"my_host.example", true},
      {"x-1.example", true},
      {"a", true},
      {".", true},
      {"1a", true},
      {"127.0.0.1.nip.io", true},
      {label63 + ".com", true},
      {long253, true},
      {long253 + ".", true},
      {"", false},
      {"..", false},
      {".example.com", false},
      {"a..b", false},
      {"-a.example", false},
      {"a-.example", false},
      {"a.-b", false},
      {"example-", false},
      {label63 + "a.com", false},
      {long253 + "c", false},
      {"127.0.0.1", false},
      {"010.0.0.1", false},
      {"2130706433", false},
      {"::ffff:0127.0.0.2", false},
      {"::010.0.0.1", false},
      {"a b.example", false},
      {"a%20b", false},
      {"caf\xc3\xa9.example", false},
      {"a\tb", false},
      {"fe80::1%eth0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDomainName(c.name), c.domain) << c.name;
}

TEST(DomainNameTest, OnlyOddNamesAreRefused) {
  for (const std::string host : {"::ffff:0127.0.0.2", "[::ffff:0127.0.0.2]", "::ffff:127.1",
                                 "::010.0.0.1", "a b", "-a.example", "caf\xc3\xa9.example"}) {
    // The message must quote the host as given, brackets included.
    const auto refused = RefuseOddName(host);
    ASSERT_FALSE(refused.ok()) << host;
    EXPECT_EQ(refused.error().message, "lookup " + host + ": no such host");
  }
  // Literals, names and digits and dots (which have rules of their own) pass.
  for (const std::string host : {"127.0.0.1", "[::1]", "::ffff:127.0.0.1", "[fe80::1%eth0]",
                                 "example.com", "localhost", "127.1", "1.2.3.4.5"}) {
    EXPECT_TRUE(RefuseOddName(host).ok()) << host;
  }
}

}  // namespace
}  // namespace net
