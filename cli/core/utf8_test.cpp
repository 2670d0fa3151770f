/*
 * Pins the UTF-8 rules with tables of raw bytes placed at the edges of each sequence length.
 * Decoding, length lookup and validity are checked on the same rows so that they cannot drift
 * apart. Encoding is checked by decoding the result again, and counting and sanitizing share one
 * table of mixed texts.
 */
#include "cli/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::utf8 {
namespace {

// The good rows hold the first or last code point of a length, or sit beside the surrogate gap.
// The bad rows mostly break one rule each, and all expect size 1 however long the text is.
TEST(Utf8Test, DecodesValidSequencesAndTakesEachBadByteAlone) {
  struct Case {
    std::string text;
    char32_t value;
    std::size_t size;
    bool bad;
  };
  const std::vector<Case> cases = {
      {"a", 'a', 1, false},
      {"\xC2\x80", 0x80, 2, false},
      {"\xDF\xBF", 0x7FF, 2, false},
      {"\xE0\xA0\x80", 0x800, 3, false},
      {"\xED\x9F\xBF", 0xD7FF, 3, false},
      {"\xEF\xBF\xBD", 0xFFFD, 3, false},
      {"\xF0\x90\x80\x80", 0x10000, 4, false},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, false},
      {"\xC0\x80", kReplacement, 1, true},          // overlong NUL
      {"\xC1\xBF", kReplacement, 1, true},          // overlong
      {"\xE0\x9F\xBF", kReplacement, 1, true},      // overlong three bytes
      {"\xED\xA0\x80", kReplacement, 1, true},      // surrogate
      {"\xF0\x8F\xBF\xBF", kReplacement, 1, true},  // overlong four bytes
      {"\xF4\x90\x80\x80", kReplacement, 1, true},  // above U+10FFFF
      {"\xF5\x80\x80\x80", kReplacement, 1, true},
      {"\x80", kReplacement, 1, true},          // continuation first
      {"\xE2\x82", kReplacement, 1, true},      // cut short
      {"\xE2\x28\xA1", kReplacement, 1, true},  // bad continuation
      {"\xFF", kReplacement, 1, true},
  };
  for (const auto& c : cases) {
    // PrintToString keeps the raw bytes of a failing row readable in the message.
    const Rune r = Decode(c.text);
    EXPECT_EQ(r.value, c.value) << testing::PrintToString(c.text);
    EXPECT_EQ(r.size, c.size) << testing::PrintToString(c.text);
    EXPECT_EQ(r.bad, c.bad) << testing::PrintToString(c.text);
    EXPECT_EQ(SequenceLength(c.text, 0), c.bad ? 0 : c.size) << testing::PrintToString(c.text);
    // Comparing with a single decoded rune works only because each good row holds exactly one
    // sequence.
    EXPECT_EQ(Valid(c.text), !c.bad) << testing::PrintToString(c.text);
  }
  // Decoding starts at the given offset, not at the start of the text.
  EXPECT_EQ(Decode("x\xC3\xA9", 1).value, 0xE9u);
  // A position equal to the size is allowed here and gives 0, while Decode needs a byte at its
  // position.
  EXPECT_EQ(SequenceLength("ab", 2), 0u);
}

// The rows sit on both sides of each limit, such as C1 and C2 or F4 and F5.
TEST(Utf8Test, FirstByteAnnouncesTheLength) {
  const struct {
    unsigned char first;
    std::size_t length;
  } cases[] = {{0x41, 1}, {0x80, 0}, {0xBF, 0}, {0xC1, 0}, {0xC2, 2}, {0xDF, 2},
               {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
  // The cast prints the byte as a number instead of a character.
  for (const auto& c : cases) EXPECT_EQ(LengthFromFirstByte(c.first), c.length) << int(c.first);
}

TEST(Utf8Test, EncodesEveryLengthAndReplacesWhatIsNoCodePoint) {
  const struct {
    char32_t rune;
    std::string want;
  } cases[] = {
      {'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xFF, "\xC3\xBF"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // The leading "<" shows that Append adds to the string and does not replace it.
    std::string out = "<";
    Append(out, c.rune);
    EXPECT_EQ(out, "<" + c.want) << std::hex << static_cast<unsigned>(c.rune);
    // Surrogates and values past U+10FFFF are left out: they were written as U+FFFD and cannot
    // decode to the original value.
    if (c.rune < 0xD800 || (c.rune > 0xDFFF && c.rune <= 0x10FFFF)) {
      const Rune back = Decode(c.want);
      EXPECT_EQ(back.value, c.rune);
      EXPECT_EQ(back.size, c.want.size());
    }
  }
}

// The "\xFF" literal is split before "b" because a hex escape would take the b as another digit.
TEST(Utf8Test, TextsCountAndSanitizeBadBytesOneByOne) {
  const struct {
    std::string text;
    std::size_t count;
    std::string sanitized;
  } cases[] = {
      {"", 0, ""},
      {"plain", 5, "plain"},
      {"h\xC3\xA9llo \xE2\x82\xAC", 7, "h\xC3\xA9llo \xE2\x82\xAC"},
      {"a\xFF"
       "b",
       3,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80x", 4, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"\xF0\x9F\x98\x80!", 2, "\xF0\x9F\x98\x80!"},
  };
  for (const auto& c : cases) {
    // ED A0 80 followed by x counts 4: three bad bytes and one letter.
    EXPECT_EQ(Count(c.text), c.count) << testing::PrintToString(c.text);
    EXPECT_EQ(Sanitize(c.text), c.sanitized) << testing::PrintToString(c.text);
    // Sanitized text must be valid even when the input was not.
    EXPECT_TRUE(Valid(Sanitize(c.text)));
  }
}

}  // namespace
}  // namespace core::utf8
