/*
 * Tries InRanges on a small table at both ends of each range, just outside them, and on an empty
 * table.
 */
#include "cli/core/code_ranges.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(CodeRangesTest, ValuesInsideEdgesAndGaps) {
  constexpr CodeRange kTable[] = {{0x10, 0x10}, {0x20, 0x2F}, {0x100, 0x1FF}};
  // 0x30 lands on the range starting at 0x100, the first not ending before it, and fails on that
  // start.
  const struct {
    uint32_t value;
    bool in;
  } cases[] = {
      {0x0, false},  {0xF, false},   {0x10, true},   {0x11, false},  {0x1F, false},
      {0x20, true},  {0x28, true},   {0x2F, true},   {0x30, false},  {0xFF, false},
      {0x100, true}, {0x1FF, true},  {0x200, false}, {0xFFFFFFFF, false},
  };
  for (const auto& c : cases) EXPECT_EQ(InRanges(kTable, c.value), c.in) << std::hex << c.value;
  EXPECT_FALSE(InRanges({}, 0));
}

}  // namespace
}  // namespace core
