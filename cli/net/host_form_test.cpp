/*
 * Holds one table of hosts against the four functions that judge a host's form. Each row gives the
 * expected form, whether the text is digits and dots alone, and whether a looser reader would see
 * an address in it. The last flag also decides whether RefuseAddressLikeName must fail.
 */
#include "cli/net/host_form.h"

#include <gtest/gtest.h>

#include <string>

namespace net {
namespace {

// The forms as Go 1.19 reads a URL's host (net.ParseIP of its hostname).
TEST(HostForm, OnlyCanonicalAddressesAreAddresses) {
  const auto name = HostForm::name, v4 = HostForm::ipv4, v6 = HostForm::ipv6;
  struct Case {
    const char* host;
    HostForm form;
    bool digitsAndDots;  // looked up in the hosts file alone
    bool addressLike;    // read as an address by inet_aton-style readers
  } cases[] = {
      {"010.0.0.1", name, true, true},
      {"0177.0.0.1", name, true, true},
      {"127.1", name, true, true},
      {"0x7f.0.0.1", name, false, true},
      {"0X7F.1", name, false, true},
      {"2130706433", name, true, true},
      {"1.2.3.04", name, true, true},
      {"01.2.3.4", name, true, true},
      {"1.2.3.00", name, true, true},
      {"00000000001.2.3.4", name, true, true},
      {"256.1.1.1", name, true, true},
      {"1.2.3.4.", name, true, true},
      {"1.2.3", name, true, true},
      {"1.2.3.4.5", name, true, false},
      {"1..2.3", name, true, false},
      {"1e2.0.0.1", name, false, false},
      {"localhost", name, false, false},
      {"example.com", name, false, false},
      {"", name, false, false},
      {"[010.0.0.1]", name, false, false},
      {"[::ffff:127.0.0.01]", name, false, false},
      {"[1::2::3]", name, false, false},
      {"[::g]", name, false, false},
      {"1.2.3.4", v4, true, false},
      {"0.0.0.0", v4, true, false},
      {"255.255.255.255", v4, true, false},
      {"[1.2.3.4]", v4, false, false},
      {"[::1]", v6, false, false},
      {"::1", v6, false, false},
      {"[::ffff:127.0.0.1]", v6, false, false},
      {"[::127.0.0.1]", v6, false, false},
      {"[fe80::1%eth0]", v6, false, false},
      {"[::1%]", v6, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHostForm(c.host), c.form) << c.host;
    EXPECT_EQ(DigitsAndDots(c.host), c.digitsAndDots) << c.host;
    EXPECT_EQ(ReadAsAddressElsewhere(c.host) && c.form == name, c.addressLike) << c.host;
    const auto refused = RefuseAddressLikeName(c.host, "WinHTTP");
    EXPECT_EQ(!refused.ok(), c.addressLike) << c.host;
  }
  // The full text is compared once, as the loop only looks at success or failure; both the host
  // and the stack's name must appear in it.
  EXPECT_EQ(RefuseAddressLikeName("010.0.0.1", "WinHTTP").error().message,
            "lookup 010.0.0.1: not a canonical IP address, refused (WinHTTP would read it as one)");
}

}  // namespace
}  // namespace net
