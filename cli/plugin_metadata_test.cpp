// The version parser (strict Semantic Versioning 2.0.0) and the record it
// feeds; a bad build version fails the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/plugin.h"

namespace shell {
namespace {

// The rows include the fixed phrase, hyphens inside identifiers, "0A" as a zero-led identifier
// that is not a number, and INT64_MAX as the largest number that fits.
TEST(VersionFromSemver, AcceptsVersionsAndDropsTheirExtraParts) {
  struct Case {
    std::string in;
    VersionType want;
  };
  const std::vector<Case> cases = {
      {"0.9.0", {0, 9, 0}},
      {"built from source", {0, 0, 1}},
      {"1.2.3-rc.1+abc", {1, 2, 3}},
      {"10.20.30", {10, 20, 30}},
      {"1.0.0-0A.is.legal", {1, 0, 0}},
      {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", {1, 2, 3}},
      {"1.0.0+0.build.1-rc.10000aaa-kk-0.1", {1, 0, 0}},
      {"1.0.0-0", {1, 0, 0}},
      {"9223372036854775807.0.0", {INT64_MAX, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto got = versionFromSemver(c.in);
    // Stops the test here on failure, since the lines below read the result's value.
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got->Major, c.want.Major);
    EXPECT_EQ(got->Minor, c.want.Minor);
    EXPECT_EQ(got->Build, c.want.Build);
  }
}

// The hyphen rows fail in less obvious ways. "-1.2.3" is cut at its first character, which leaves
// an empty text with one part instead of three. "1.2.-3" leaves "1.2.", whose patch number is
// empty.
TEST(VersionFromSemver, RefusesAnythingElse) {
  const std::vector<std::string> bad = {
      "",
      "v1.2.3",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-01",
      "1.2.3-a..b",
      "1.2.3+a_b",
      " 1.2.3",
      "1.2.3 ",
      "Built from source",
      "1.2.-3",
      "1.2.3-x+y+z",
      "-1.2.3",
      "9223372036854775808.0.0",
      "1..3",
  };
  for (const std::string& in : bad) {
    SCOPED_TRACE(in);
    auto got = versionFromSemver(in);
    ASSERT_FALSE(got.ok());
    // rfind with position 0 matches only at the start, so this is a prefix check that leaves the
    // reason after the colon open.
    EXPECT_EQ(got.error().message.rfind("invalid semantic version \"" + in + "\": ", 0), 0u)
        << got.error().message;
  }
  // One message is compared in full, to pin how the inner reason follows the quoted input.
  EXPECT_EQ(versionFromSemver("1.02.3").error().message,
            "invalid semantic version \"1.02.3\": minor number \"02\" has a leading zero");
}

TEST(GetMetadata, BuildsTheRecordFromTheVersionText) {
  for (const auto& [text, want] : std::vector<std::pair<std::string, VersionType>>{
           {"built from source", {0, 0, 1}}, {"2.4.6-beta+7", {2, 4, 6}}}) {
    auto built = MetadataFor(text);
    ASSERT_TRUE(built.ok()) << text;
    const PluginMetadata& record = *built;
    EXPECT_EQ(record.Version.Major, want.Major);
    EXPECT_EQ(record.Version.Minor, want.Minor);
    EXPECT_EQ(record.Version.Build, want.Build);
    // MetadataFor does not set LibraryVersion, so its numbers are expected to stay zero.
    EXPECT_EQ(
        record.LibraryVersion.Major + record.LibraryVersion.Minor + record.LibraryVersion.Build, 0);
    EXPECT_EQ(record.MinCliVersion.Major, 6);
    EXPECT_EQ(record.MinCliVersion.Minor, 7);
    EXPECT_EQ(record.MinCliVersion.Build, 0);
  }
  // Takes the default argument, so this part also fails when the version text set by the build is
  // not valid.
  auto built = BasicPlugin().GetMetadata();
  ASSERT_TRUE(built.ok());
  const PluginMetadata& record = *built;
  EXPECT_EQ(record.Name, "Solvane");
  ASSERT_EQ(record.Commands.size(), 1u);
  const Command& command = record.Commands[0];
  EXPECT_EQ(command.Name, "kovo");
  EXPECT_EQ(command.Alias, "");
  EXPECT_EQ(command.HelpText, "solvane operations");
  EXPECT_TRUE(command.UsageDetails.Options.empty());
  const std::string& usage = command.UsageDetails.Usage;
  // Together these three checks hold the usage text to nine lines, none of them blank, with a
  // newline after the last. Adding a usage line means changing the count.
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_EQ(usage.find("\n\n"), std::string::npos);
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 9);
}

// "v1.0.0" does split into three parts, so the failure comes from reading "v1" as the major
// number, and GetMetadata passes the wrapped message on unchanged.
TEST(GetMetadata, AnInvalidBuildVersionFailsTheRecord) {
  auto built = BasicPlugin("v1.0.0").GetMetadata();
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message,
            "invalid semantic version \"v1.0.0\": major number \"v1\" is not a number");
}

}  // namespace
}  // namespace shell
