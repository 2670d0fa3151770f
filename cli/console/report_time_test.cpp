#include "cli/console/report_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace console {
namespace {

// Expected texts as the platform's Go tools print time.Unix(s, 0).UTC()
// with the layout "Mon Jan _2 15:04:05 UTC 2006".
TEST(FormatReportTimeTest, MatchesThePlatformForEveryRange) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "Thu Jan  1 00:00:00 UTC 1970"},
      {-1, "Wed Dec 31 23:59:59 UTC 1969"},
      {1709647629, "Tue Mar  5 14:07:09 UTC 2024"},
      {951782400, "Tue Feb 29 00:00:00 UTC 2000"},
      {4107542400, "Mon Mar  1 00:00:00 UTC 2100"},
      {-2208988800, "Mon Jan  1 00:00:00 UTC 1900"},
      {253402300799, "Fri Dec 31 23:59:59 UTC 9999"},
      {253402300800, "Sat Jan  1 00:00:00 UTC 10000"},
      {-62135596800, "Mon Jan  1 00:00:00 UTC 0001"},
      {-62167219200, "Sat Jan  1 00:00:00 UTC 0000"},
      {-62167219201, "Fri Dec 31 23:59:59 UTC -0001"},
      {std::int64_t{1} << 62, "Tue Jun 19 07:45:04 UTC 146138514283"},
      {-(std::int64_t{1} << 62), "Fri Jul 14 16:14:56 UTC -146138510344"},
      {kMax, "Sun Dec  4 15:30:07 UTC 292277026596"},
      // The negative end wraps around to just after the positive end.
      {kMin, "Sun Dec  4 15:30:08 UTC 292277026596"},
      {kMin + 1, "Sun Dec  4 15:30:09 UTC 292277026596"},
      {-9223371974719179008, "Wed Jan 27 08:29:52 UTC -292277020688"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatReportTime(c.seconds), c.text) << c.seconds;
  }
  // One writer through every case and back: a day's texts reused past its
  // end, or a day met again after another, would show here.
  ReportTimeWriter writer;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      for (const std::uint64_t delta : {0ULL, 1ULL, 86398ULL, ~0ULL}) {
        // Wraps at the ends, as the circle does.
        const auto seconds =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(c.seconds) + delta);
        std::string text = "x";
        writer.Append(text, seconds);
        EXPECT_EQ(text, "x" + FormatReportTime(seconds)) << seconds;
      }
    }
  }
}

}  // namespace
}  // namespace console
