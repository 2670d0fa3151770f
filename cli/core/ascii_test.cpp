/*
 * Checks the case, hex digit and trimming helpers with tables of inputs and expected results,
 * choosing bytes right beside the accepted ranges, where a wrong bound would show.
 */
#include "cli/core/ascii.h"

#include <gtest/gtest.h>

namespace core::ascii {
namespace {

TEST(AsciiTest, CaseIsFoldedForLettersOnly) {
  // "@" and "[" stand just outside A-Z, "`" and "{" just outside a-z.
  EXPECT_EQ(ToLower("Content-Type: ABC xyz 09 @[`{"), "content-type: abc xyz 09 @[`{");
  EXPECT_EQ(ToLower("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // bytes above 0x7F kept
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Keep-Alive", "keep-alive", true},
      {"CHUNKED", "chunked", true},
      {"", "", true},
      {"a", "ab", false},
      {"@", "`", false},
      {"[", "{", false},  // differ by 0x20, not letters
      {"\xC3\x89", "\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    // Both orders are tried because the result must not depend on which text comes first, least of
    // all when the lengths differ.
    EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
    EXPECT_EQ(EqualFold(c.b, c.a), c.equal) << c.b << " ~ " << c.a;
  }
}

TEST(AsciiTest, HexDigits) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10},
               {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(HexValue(c.c), c.value) << c.c;
    // Ties the two helpers together: a byte is a hex digit exactly when HexValue does not give -1.
    EXPECT_EQ(IsHexDigit(c.c), c.value >= 0) << c.c;
  }
}

TEST(AsciiTest, TrimsTakeOnlyTheGivenBytesAtTheEnds) {
  // With kBlanks, "\r\n x \n" stays whole: the line breaks at its ends are not in the set and
  // shield the spaces inside.
  const struct {
    const char* text;
    std::string_view set;
    const char* both;
    const char* left;
    const char* right;
  } cases[] = {
      {" \t a b \t ", kBlanks, "a b", "a b \t ", " \t a b"},
      {"\r\n x \n", kBlanks, "\r\n x \n", "\r\n x \n", "\r\n x \n"},
      {"\v\f\r\n x \n", kSpace, "x", "x \n", "\v\f\r\n x"},
      {" \t ", kBlanks, "", "", ""},
      {"", kSpace, "", "", ""},
      {"a\r", " \t\r", "a", "a\r", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text, c.set), c.both) << testing::PrintToString(c.text);
    EXPECT_EQ(TrimLeft(c.text, c.set), c.left) << testing::PrintToString(c.text);
    EXPECT_EQ(TrimRight(c.text, c.set), c.right) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace core::ascii
