/*
 * Feeds each case's writes in order to one fresh Utf8Carry and compares what every Take returns,
 * so held bytes pass between the writes of a case but not between cases.
 */
#include "cli/console/utf8_carry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

TEST(Utf8CarryTest, HoldsBackOnlyACutSequence) {
  // taken[i] answers writes[i], so both lists need the same length. Literals are split after some
  // escapes because \x swallows every hex digit that follows, such as the "e" of "es".
  const struct {
    const char* name;
    std::vector<std::string> writes;
    std::vector<std::string> taken;
  } cases[] = {
      {"whole text",
       {"donn\xc3\xa9"
        "es\n"},
       {"donn\xc3\xa9"
        "es\n"}},
      {"two-byte cut",
       {"donn\xc3",
        "\xa9"
        "es"},
       {"donn",
        "\xc3\xa9"
        "es"}},
      {"emoji in three writes", {"\xf0\x9f", "\x98", "\x80!"}, {"", "", "\xf0\x9f\x98\x80!"}},
      {"CJK cut after its lead", {"\xe6", "\x95\xb0"}, {"", "\xe6\x95\xb0"}},
      // Bad bytes are no cut sequence: they pass at once.
      {"stray continuation", {"a\x80", "b"}, {"a\x80", "b"}},
      {"lead with too many followers", {"\xc3\xa9\xa9"}, {"\xc3\xa9\xa9"}},
      {"cut lead then ASCII", {"\xe6\x95", "x"}, {"", "\xe6\x95x"}},
  };
  for (const auto& c : cases) {
    Utf8Carry carry;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      EXPECT_EQ(carry.Take(c.writes[i]), c.taken[i]) << c.name << " write " << i;
    }
  }
}

}  // namespace
}  // namespace console
