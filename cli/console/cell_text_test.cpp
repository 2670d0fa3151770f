#include "cli/console/cell_text.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(CellTextTest, VisibleWidth) {
  const struct {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"日本", 4},          // three-byte characters count two
      {"é", 1},             // two-byte
      {"😀", 1},             // four-byte
      {"\xff\xfe", 2},      // bad bytes count one each
      {"\xe6\x97", 2},      // a cut three-byte character is two bad bytes
      {"\xed\xa0\x80", 3},  // an encoded surrogate is not well-formed
      {"\xe0\x80\xaf", 3},  // nor is an overlong form
      {"\xef\xbf\xbd", 2},  // U+FFFD itself is an ordinary three-byte character
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleWidth(c.text), c.width) << c.text;
}

TEST(CellTextTest, RemoveColorSequences) {
  const struct {
    const char* text;
    const char* stripped;
  } cases[] = {
      {"\x1b[36;1mcyan\x1b[0;22m", "cyan"},
      {"\x1b[mplain\x1b[K\x1b[1|", "plain"},
      {"\x1b[12;34mx\x1b[1;2m", "x"},
      {"\x1b[123mx", "\x1b[123mx"},      // three digits
      {"\x1b[1;234mx", "\x1b[1;234mx"},  // three digits after ";"
      {"\x1b[1;mx", "\x1b[1;mx"},        // ";" without digits
      {"\x1b[;1mx", "\x1b[;1mx"},
      {"\x1b[1Hx", "\x1b[1Hx"},  // not a colour sequence
      {"a\x1b", "a\x1b"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveColorSequences(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace console
