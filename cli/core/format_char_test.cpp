/*
 * Checks IsFormatChar with one list of code points that must be in the set and one that must not.
 */
#include "cli/core/format_char.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// Both ends of the ranges, and the code points just outside them.
TEST(FormatCharTest, GoesByTheRangesOfUnicodeCf) {
  for (const char32_t rune : {0xAD,   0x600,   0x605,   0x61C,   0x6DD,   0x180E, 0x200B, 0x200F,
                              0x202A, 0x202E,  0x2060,  0x2064,  0x2066,  0x206F, 0xFEFF, 0xFFF9,
                              0xFFFB, 0x110BD, 0x1D17A, 0xE0001, 0xE0020, 0xE007F}) {
    // The cast makes the failure text a hex number; C++20 streams do not accept a char32_t.
    EXPECT_TRUE(IsFormatChar(rune)) << std::hex << static_cast<unsigned>(rune);
  }
  // 0x2065 is a gap of one between two ranges, and 0x10FFFF lies past the last range, where the
  // search finds none.
  for (const char32_t rune : {0x0,    0x1B,    0x7F,    0x9B,    0xAC,    0xAE,    0x5FF,  0x606,
                              0x200A, 0x2010,  0x2029,  0x202F,  0x2065,  0x2070,  0xFEFE, 0xFFFC,
                              0xFFFD, 0x110BE, 0xE0000, 0xE0002, 0xE0080, 0x10FFFF}) {
    EXPECT_FALSE(IsFormatChar(rune)) << std::hex << static_cast<unsigned>(rune);
  }
}

}  // namespace
}  // namespace core
