/*
 * Tests ReadRunSettings against the real process environment: a test changes variables through the
 * fixture's Set, then reads the settings afresh. TearDown removes the names Set recorded, so a
 * value set in one test does not reach the next.
 */
#include "cli/run_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace shell {
namespace {

// Sets the variables for one test and restores them after it.
class RunSettingsTest : public ::testing::Test {
 protected:
  // A nullptr value unsets the variable, which is not the same as setting it to "". The name
  // pointer is kept until TearDown and must live that long, as string literals do.
  void Set(const char* name, const char* value) {
    names_.push_back(name);
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  void TearDown() override {
    // A name can be listed twice when a test sets it again; unsetting it twice does no harm.
    for (const char* name : names_) unsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

TEST_F(RunSettingsTest, ProxiesTakeTheUpperCaseNameUnlessItIsEmpty) {
  Set("HTTPS_PROXY", "http://upper:1");
  Set("https_proxy", "http://lower:1");
  Set("HTTP_PROXY", "");
  Set("http_proxy", "http://lower:2");
  Set("NO_PROXY", nullptr);
  Set("no_proxy", "a.example");
  // One read covers three cases: both names set, the upper-case name empty, and the upper-case
  // name unset.
  const http::ProxyConfig proxies = ReadRunSettings("1.2.3").http.proxies;
  EXPECT_EQ(proxies.HTTPSProxy, "http://upper:1");
  EXPECT_EQ(proxies.HTTPProxy, "http://lower:2");
  EXPECT_EQ(proxies.NoProxy, "a.example");
}

TEST_F(RunSettingsTest, RootsTraceAndVersionAreTakenAsGiven) {
  Set("SSL_CERT_FILE", "/roots/bundle.pem");
  Set("SSL_CERT_DIR", "/a:/b");
  Set("CF_TRACE", "");
  // The spaces show that the version text goes into the User-Agent without being parsed.
  const RunSettings set = ReadRunSettings("built from source");
  EXPECT_EQ(set.http.caFile, "/roots/bundle.pem");
  EXPECT_EQ(set.http.caPath, "/a:/b");
  EXPECT_EQ(set.http.userAgent, "kovo/built from source");
  // Set but empty is not unset: a report still looks at it.
  ASSERT_TRUE(set.report.trace.has_value());
  EXPECT_EQ(*set.report.trace, "");

  Set("SSL_CERT_FILE", nullptr);
  Set("SSL_CERT_DIR", nullptr);
  Set("CF_TRACE", nullptr);
  const RunSettings unset = ReadRunSettings("1.2.3");
  EXPECT_EQ(unset.http.caFile, "");
  EXPECT_EQ(unset.http.caPath, "");
  EXPECT_FALSE(unset.report.trace.has_value());
}

TEST_F(RunSettingsTest, ColourIsOffWhenAVariableSaysSo) {
  // Whatever standard output is under the test runner.
  Set("CF_COLOR", "true");
  Set("NO_COLOR", "1");
  EXPECT_FALSE(ReadRunSettings("1.2.3").report.color);
  // Removed so that NO_COLOR cannot be what turns colour off in the next check.
  Set("NO_COLOR", nullptr);
  Set("CF_COLOR", "false");
  EXPECT_FALSE(ReadRunSettings("1.2.3").report.color);
}

}  // namespace
}  // namespace shell
