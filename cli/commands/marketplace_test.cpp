/*
 * Checks the marketplace listing from the client's answer to the printed text. Most tests feed
 * NewMarketplace through FixedCFClient, which skips the HTTP and paging layers; the paging test
 * uses the real cf::Client over a fake host instead, and the colour test builds a Marketplace by
 * hand. Output is compared as whole strings, so spacing, row order and line ends are all part of
 * what is fixed here.
 */
#include "cli/commands/marketplace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cf/platform_client.h"
#include "cli/cf/testing/fake_cli_connection.h"
#include "cli/commands/testing/fixtures.h"

namespace commands {
namespace {

// Gives a fixed list of offerings, or a fixed failure.
class FixedCFClient : public cf::CFClient {
 public:
  explicit FixedCFClient(core::Result<std::vector<cf::SpaceService>> offerings)
      : offerings_(std::move(offerings)) {}
  // The listing needs ListSpaceServices alone. The other three overrides exist because the
  // interface demands them, and they fail so that a listing that came to depend on one would not
  // pass unnoticed.
  core::Result<std::string> GetServiceInstanceGUID(const std::string&) override {
    return core::Fail("not used");
  }
  core::Result<cf::Service> GetServiceMetadata(const std::string&) override {
    return core::Fail("not used");
  }
  core::Result<cf::ServicePlan> GetServicePlan(const std::string&) override {
    return core::Fail("not used");
  }
  core::Result<std::vector<cf::SpaceService>> ListSpaceServices() override { return offerings_; }

 private:
  core::Result<std::vector<cf::SpaceService>> offerings_;
};

// The first line of plain output for kContext. Tests append the table as a std::string because two
// character arrays cannot be joined with +.
const char kHeading[] = "Getting services from marketplace in org acme / space dev as alice...\n";

cf::SpaceService offering(std::string name, std::string extra) {
  return cf::SpaceService{std::move(extra), std::move(name), "id-" + name};
}

class MarketplaceTest : public ::testing::Test {
 protected:
  // Renders into a string, without colour unless a test passes other settings, so that
  // expectations can be written as readable text.
  static std::string Printed(const Marketplace& m,
                             const console::ReportSettings& settings = kPlainReport) {
    std::ostringstream out;
    m.PrintMarketplace(out, settings);
    return out.str();
  }
};

// The flag is true only where the key holds true: a missing key, a null value and a document that
// is just null all leave the default false. The key matches in any letter case, and unknown
// members or a "kovoAPI" of the wrong type do no harm because catalogMetadata binds "kovo" alone.
// The name "pg" occurs twice with different flags and must stay two rows, since offerings are
// neither merged nor sorted.
TEST_F(MarketplaceTest, FlagsEveryOfferingInTheAPIsOrder) {
  FixedCFClient client(std::vector<cf::SpaceService>{
      offering("pg", R"({"kovo": true, "kovoAPI": "https://pg.example"})"),
      offering("redis", R"({"kovo": false})"),
      offering("mysql", "{}"),
      offering("mongo", R"({"kovo": null})"),
      offering("kafka", "null"),
      offering("Kovo-db", R"({"Kovo": true})"),
      offering("KOVO-db", R"({"KOVO": true})"),
      offering("no-api", R"({"kovo": true, "kovoAPI": 5, "other": [1, {"x": null}]})"),
      offering("pg", R"({"kovo": false})"),
  });
  auto m = NewMarketplace(client, kContext);
  ASSERT_TRUE(m.ok()) << m.error().message;
  // The first column is as wide as its longest cell plus three spaces: "service" and "Kovo-db"
  // have 7 characters, so the second column starts after 10, and "pg" is followed by 8 spaces.
  EXPECT_EQ(Printed(*m), kHeading + std::string("service   supports KOVO\n"
                                                "pg        yes\n"
                                                "redis     no\n"
                                                "mysql     no\n"
                                                "mongo     no\n"
                                                "kafka     no\n"
                                                "Kovo-db   yes\n"
                                                "KOVO-db   yes\n"
                                                "no-api    yes\n"
                                                "pg        no\n"));
}

TEST_F(MarketplaceTest, NoOfferingsPrintsTheHeaderRowAlone) {
  FixedCFClient client(std::vector<cf::SpaceService>{});
  auto m = NewMarketplace(client, kContext);
  ASSERT_TRUE(m.ok()) << m.error().message;
  const std::string printed = Printed(*m);
  EXPECT_EQ(printed, kHeading + std::string("service   supports KOVO\n"));
  // Marketplace has no member for the token, so nothing PrintMarketplace writes can contain it;
  // this line guards that against a later change.
  EXPECT_EQ(printed.find("secret-token"), std::string::npos);
}

// The offering without an extension stands first, in the middle and last, to show that skipping it
// neither ends the loop nor shifts its neighbours. In the second and third lists "mq" with "{}"
// comes after the supported "pg", so a flag carried over from one offering to the next would show
// up there.
TEST_F(MarketplaceTest, AnEmptyExtensionIsListedAsNotSupportedAnywhereInTheList) {
  const std::vector<std::vector<cf::SpaceService>> lists = {
      {offering("bare", ""), offering("pg", R"({"kovo": true})"), offering("mq", "{}")},
      {offering("pg", R"({"kovo": true})"), offering("bare", ""), offering("mq", "{}")},
      {offering("pg", R"({"kovo": true})"), offering("mq", "{}"), offering("bare", "")},
  };
  for (const auto& list : lists) {
    FixedCFClient client(list);
    auto m = NewMarketplace(client, kContext);
    ASSERT_TRUE(m.ok()) << m.error().message;
    // This must be an ASSERT: the loop below indexes ServiceBrokers by the positions of the input
    // list.
    ASSERT_EQ(m->ServiceBrokers.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(m->ServiceBrokers[i].Name, list[i].Name);
      EXPECT_EQ(m->ServiceBrokers[i].KOVO, list[i].Name == "pg") << list[i].Name;
    }
  }
}

// A single space is not empty, so it misses the shortcut for offerings without metadata and
// reaches the decoder, which finds no value. The other cases are a flag of the wrong type, a
// top-level value that is not an object, text that is not JSON, data after the document and a
// document cut short.
TEST_F(MarketplaceTest, OneUndecodableExtensionFailsTheWholeListing) {
  struct Case {
    const char* extra;
    const char* want;  // the whole message, or empty when only the prefix is fixed
  } cases[] = {
      {" ", "failed to parse service offering catalog: unexpected end of JSON input"},
      {R"({"kovo": "true"})", ""},
      {R"({"kovo": 1})", ""},
      {R"([{"kovo": true}])", ""},
      {"true", ""},
      {"kovo", ""},
      {R"({"kovo": true} {})", ""},
      {R"({"kovo": true)", ""},
  };
  for (const auto& c : cases) {
    // The bad extension stands between good ones, and an empty one is there too.
    FixedCFClient client(std::vector<cf::SpaceService>{offering("a", R"({"kovo": true})"),
                                                       offering("bare", ""), offering("b", c.extra),
                                                       offering("c", R"({"kovo": true})")});
    auto m = NewMarketplace(client, kContext);
    ASSERT_FALSE(m.ok()) << c.extra;
    const std::string& message = m.error().message;
    // Tests the first character: an empty want is just the terminator and selects the prefix
    // check.
    if (*c.want) {
      EXPECT_EQ(message, c.want);
    } else {
      const std::string prefix = "failed to parse service offering catalog: ";
      // Searching backwards from position 0 can match only at the very start, so this is a "starts
      // with" check. The size check after it makes sure the decoder's own reason follows the
      // prefix.
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << c.extra << ": " << message;
      EXPECT_GT(message.size(), prefix.size()) << c.extra;
    }
  }
}

// The message carries no "failed to parse service offering catalog" in front, which tells a failed
// request apart from a bad extension.
TEST_F(MarketplaceTest, ClientFailurePassesUnchanged) {
  FixedCFClient client(core::Fail("error unmarshaling /v2/spaces/s/services response: boom"));
  auto m = NewMarketplace(client, kContext);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message, "error unmarshaling /v2/spaces/s/services response: boom");
}

// The listing over the platform client and a fake host: pages follow one
// another, and an answer without "resources" is a last, empty page.
TEST_F(MarketplaceTest, ReadsEveryPageThroughThePlatformClient) {
  cf::FakeCliConnection host;
  // The answer comes in two pieces, neither of them valid JSON alone, so the client has to join
  // them before decoding. The "extra" member is JSON text inside a JSON string, hence the escaped
  // quotes: the client decodes the outer layer and NewMarketplace the inner one.
  host.Curl("/v2/spaces/space-guid/services",
            std::vector<std::string>{
                R"({"next_url": "/v2/spaces/space-guid/services?page=2", "resources": [)",
                R"({"entity": {"label": "pg", "extra": "{\"kovo\": true}"}}]})"});
  host.Curl(
      "/v2/spaces/space-guid/services?page=2",
      std::vector<std::string>{R"({"next_url": null, "resources": [{"entity": {"label": "redis",)",
                               R"( "extra": "{\"kovo\": false}"}}]})"});
  cf::Client client(host);
  auto m = NewMarketplace(client, kContext);
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(Printed(*m), kHeading + std::string("service   supports KOVO\n"
                                                "pg        yes\n"
                                                "redis     no\n"));

  cf::FakeCliConnection errorHost;
  errorHost.Curl("/v2/spaces/space-guid/services",
                 std::vector<std::string>{R"({"code": 10000, "description": "Unknown request"})"});
  cf::Client errorClient(errorHost);
  auto empty = NewMarketplace(errorClient, kContext);
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(Printed(*empty), kHeading + std::string("service   supports KOVO\n"));

  // An offering whose "extra" is null or absent in the API publishes no
  // catalog metadata: it is listed, as not supported, on any page.
  cf::FakeCliConnection nullHost;
  // The null "extra" on the first page and the absent one on the second pass, but "mq" holds a
  // number as its flag and fails the listing. That proves extensions on later pages are decoded
  // too.
  nullHost.Curl("/v2/spaces/space-guid/services",
                std::vector<std::string>{
                    R"({"next_url": "/v2/spaces/space-guid/services?page=2", "resources": [)",
                    R"({"entity": {"label": "pg", "extra": null}}]})"});
  nullHost.Curl(
      "/v2/spaces/space-guid/services?page=2",
      std::vector<std::string>{R"({"resources": [{"entity": {"label": "redis"}},)",
                               R"({"entity": {"label": "mq", "extra": "{\"kovo\": 1}"}}]})"});
  cf::Client nullClient(nullHost);
  auto failed = NewMarketplace(nullClient, kContext);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message.rfind("failed to parse service offering catalog: ", 0), 0u);
  cf::FakeCliConnection listHost;
  // Reuses the first page as it is and overwrites the answer for the second, now without the
  // undecodable "mq", so the same two offerings can be listed successfully.
  listHost.answers = nullHost.answers;
  listHost.answers[{"curl", "/v2/spaces/space-guid/services?page=2"}] = {
      std::vector<std::string>{R"({"resources": [{"entity": {"label": "redis"}}]})"}};
  cf::Client listClient(listHost);
  auto listed = NewMarketplace(listClient, kContext);
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  EXPECT_EQ(Printed(*listed), kHeading + std::string("service   supports KOVO\n"
                                                     "pg        no\n"
                                                     "redis     no\n"));
}

// Padding is counted on the visible text and written after the reset sequence: "pg" is still
// followed by 8 spaces, as in plain output. Heading values and first-column cells share one style,
// the column titles have another, and the yes/no cells have none.
TEST_F(MarketplaceTest, HeadingValuesAreHighlightedWithColour) {
  Marketplace m{{{"pg", true}}, "acme", "dev", "alice"};
  EXPECT_EQ(Printed(m, kColoredReport),
            "Getting services from marketplace in org \x1b[36;1macme\x1b[0;22m / space "
            "\x1b[36;1mdev\x1b[0;22m as \x1b[36;1malice\x1b[0;22m...\n"
            "\x1b[38;1mservice\x1b[0;22m   \x1b[38;1msupports KOVO\x1b[0;22m\n"
            "\x1b[36;1mpg\x1b[0;22m        yes\n");
}

}  // namespace
}  // namespace commands
