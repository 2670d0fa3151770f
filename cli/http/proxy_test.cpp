#include "cli/http/proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace http {
namespace {

struct ProxyCase {
  const char* name;
  ProxyConfig config;
  const char* target;
  const char* want;  // "" for a direct connection, "error: ..." for a failure
};

class ProxySelection : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxySelection, ChoosesProxyOrDirect) {
  const auto& c = GetParam();
  auto target = url::Parse(c.target);
  ASSERT_TRUE(target.ok()) << target.error().message;
  auto proxy = ProxySelector(c.config).ProxyFor(*target);
  EXPECT_EQ(proxy.ok() ? *proxy : "error: " + proxy.error().message, c.want);
}

const ProxyConfig kBoth{"http://hp:1", "http://sp:2", ""};

ProxyConfig noProxy(const char* list) { return ProxyConfig{"http://hp:1", "http://sp:2", list}; }

INSTANTIATE_TEST_SUITE_P(
    Table, ProxySelection,
    testing::Values(
        ProxyCase{"https_uses_https_proxy", kBoth, "https://api.example/x", "http://sp:2"},
        ProxyCase{"http_uses_http_proxy", kBoth, "http://api.example/x", "http://hp:1"},
        ProxyCase{"no_variable_no_proxy", ProxyConfig{"http://hp:1", "", ""}, "https://a.example",
                  ""},
        ProxyCase{"other_scheme_never", kBoth, "ftp://api.example", ""},
        ProxyCase{"value_without_scheme", ProxyConfig{"", "proxy.local:3128", ""},
                  "https://a.example", "http://proxy.local:3128"},
        ProxyCase{"address_without_scheme", ProxyConfig{"", "10.1.1.1:3128", ""},
                  "https://a.example", "http://10.1.1.1:3128"},
        ProxyCase{"socks5_resolves_remotely", ProxyConfig{"", "socks5://s:1080", ""},
                  "https://a.example", "socks5h://s:1080"},
        // A setting that does not parse fails the requests it would carry, never hiding
        // the password, and leaves the direct ones and the other scheme alone.
        ProxyCase{"malformed_fails", ProxyConfig{"", "http://ada:50%off@host:3128", ""},
                  "https://a.example",
                  "error: invalid proxy address \"http://ada:***@host:3128\": parse "
                  "\"http://ada:***@host:3128\": invalid URL escape in the password"},
        ProxyCase{"malformed_port_fails", ProxyConfig{"", "socks5://u:pw@s:x1080", ""},
                  "https://a.example",
                  "error: invalid proxy address \"socks5://u:***@s:x1080\": parse "
                  "\"socks5://u:***@s:x1080\": invalid port \":x1080\" after host"},
        ProxyCase{"malformed_unused_when_direct",
                  ProxyConfig{"", "http://ada:50%off@host:3128", "a.example"}, "https://a.example",
                  ""},
        ProxyCase{"malformed_other_scheme_unused", ProxyConfig{"http://h:%zz", "http://sp:2", ""},
                  "https://a.example", "http://sp:2"},
        ProxyCase{"localhost_direct", kBoth, "https://localhost:8443", ""},
        ProxyCase{"loopback_v4_direct", kBoth, "https://127.1.2.3/", ""},
        ProxyCase{"loopback_v6_direct", kBoth, "https://[::1]:99/", ""},
        ProxyCase{"star_all_direct", noProxy("foo, *"), "https://a.example", ""},
        ProxyCase{"host_matches_itself", noProxy("a.example"), "https://a.example", ""},
        ProxyCase{"host_matches_subdomain", noProxy("a.example"), "https://x.a.example", ""},
        ProxyCase{"host_is_not_a_substring", noProxy("a.example"), "https://xa.example",
                  "http://sp:2"},
        ProxyCase{"leading_dot_only_subdomains", noProxy(".a.example"), "https://a.example",
                  "http://sp:2"},
        ProxyCase{"leading_dot_subdomain", noProxy(".a.example"), "https://b.a.example", ""},
        ProxyCase{"star_dot_prefix", noProxy("*.a.example"), "https://b.a.example", ""},
        ProxyCase{"case_and_spaces_ignored", noProxy("  A.Example "), "https://X.A.EXAMPLE", ""},
        ProxyCase{"port_must_match", noProxy("a.example:8443"), "https://a.example/",
                  "http://sp:2"},
        ProxyCase{"port_matches", noProxy("a.example:8443"), "https://a.example:8443/", ""},
        ProxyCase{"default_port_counts", noProxy("a.example:443"), "https://a.example/", ""},
        ProxyCase{"ip_exact", noProxy("10.0.0.7"), "https://10.0.0.7:1/", ""},
        ProxyCase{"ip_other", noProxy("10.0.0.7"), "https://10.0.0.8/", "http://sp:2"},
        ProxyCase{"cidr_v4_inside", noProxy("10.0.0.0/8"), "http://10.200.3.4/", ""},
        ProxyCase{"cidr_v4_outside", noProxy("10.0.0.0/8"), "http://11.0.0.1/", "http://hp:1"},
        ProxyCase{"cidr_v6_inside", noProxy("fd00::/8"), "https://[fd12::1]/", ""},
        ProxyCase{"cidr_v6_never_holds_v4", noProxy("::/0"), "https://10.0.0.1/", "http://sp:2"},
        ProxyCase{"cidr_does_not_match_names", noProxy("10.0.0.0/8"), "https://ten.example",
                  "http://sp:2"},
        ProxyCase{"bracketed_v6_entry", noProxy("[fd00::5]"), "https://[fd00::5]:8/", ""}),
    [](const testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace http
