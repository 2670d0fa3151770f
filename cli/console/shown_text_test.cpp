/*
 * Checks the escaping rules through the public functions, comparing whole output strings. The
 * first test runs a table of inputs through Shown in both line feed modes and then feeds the
 * result back in. The second builds its input from the highlight constants of report.h, so it
 * follows their values, and then tries sequences that must not pass.
 */
#include "cli/console/shown_text.h"

#include <gtest/gtest.h>

#include "cli/console/report.h"

namespace console {
namespace {

TEST(ShownTextTest, ControlsBecomeEscapes) {
  // Some literals are split after a hex escape, as in "\x9b" "2J", because the escape would
  // otherwise take the digit 2 as part of its number.
  const struct {
    const char* name;
    // A std::string, not a pointer, so that the row with a NUL byte keeps its full length of 4.
    std::string text;
    std::string in_cell;  // line feeds kept
    std::string in_line;  // line feeds shown
  } cases[] = {
      {"plain", "backup-1 ok", "backup-1 ok", "backup-1 ok"},
      {"escape sequences", "\x1b]0;title\a\x1b[2J", "\\x1b]0;title\\a\\x1b[2J",
       "\\x1b]0;title\\a\\x1b[2J"},
      {"short escapes", "\b\f\r\v", "\\b\\f\\r\\v", "\\b\\f\\r\\v"},
      {"other C0 and DEL", std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f",
       "\\x00\\x01\\x1f\\x7f"},
      {"tab stays", "a\tb", "a\tb", "a\tb"},
      {"line feed", "one\ntwo", "one\ntwo", "one\\ntwo"},
      {"C1 in UTF-8",
       "a\xc2\x9b"
       "2J\xc2\x80\xc2\x9f",
       "a\\u009b2J\\u0080\\u009f", "a\\u009b2J\\u0080\\u009f"},
      {"format characters",
       "\u202egnp.exe \u200bx\u200dy\u2066z\u2069\ufeff\u00ad\u061c\u2060\U000e0041",
       "\\u202egnp.exe \\u200bx\\u200dy\\u2066z\\u2069\\ufeff\\u00ad\\u061c\\u2060\\U000e0041",
       "\\u202egnp.exe \\u200bx\\u200dy\\u2066z\\u2069\\ufeff\\u00ad\\u061c\\u2060\\U000e0041"},
      {"neighbours of format characters", "\u2010\u202f\u00ac\ufffd", "\u2010\u202f\u00ac\ufffd",
       "\u2010\u202f\u00ac\ufffd"},
      {"printable non-ASCII", "\xc2\xa0é日本😀", "\xc2\xa0é日本😀", "\xc2\xa0é日本😀"},
      // A lone byte 0x80..0x9F (also one left over from a cut sequence) is a
      // C1 control to an 8-bit terminal; other bad bytes cannot form a
      // control and are kept.
      {"bad bytes",
       "\x9b"
       "2J\xff\xc3(\xe6\x97",
       "\\x9b2J\xff\xc3(\xe6\\x97", "\\x9b2J\xff\xc3(\xe6\\x97"},
      {"cut sequence before a control", "\xc2\x1b", "\xc2\\x1b", "\xc2\\x1b"},
      {"backslashes unchanged", "a\\x1b", "a\\x1b", "a\\x1b"},
  };
  for (const auto& c : cases) {
    // The two expected texts differ only in the "line feed" row; elsewhere the mode must make no
    // difference.
    EXPECT_EQ(Shown(c.text, LineFeeds::kKeep), c.in_cell) << c.name;
    EXPECT_EQ(Shown(c.text, LineFeeds::kShow), c.in_line) << c.name;
    // Showing is idempotent: what is shown needs no further escape.
    EXPECT_EQ(Shown(c.in_line, LineFeeds::kShow), c.in_line) << c.name;
  }
}

TEST(ShownTextTest, OwnHighlightsKeptOthersShown) {
  // The line feed sits between two highlight sequences to show that the text inside a highlight is
  // still escaped.
  const std::string own = std::string(kEntityStart) + "db\n" + std::string(kHighlightEnd) +
                          std::string(kHeaderStart) + "h" + std::string(kHighlightEnd);
  std::string out;
  AppendShownKeepingHighlights(out, own);
  EXPECT_EQ(out, std::string(kEntityStart) + "db\\n" + std::string(kHighlightEnd) +
                     std::string(kHeaderStart) + "h" + std::string(kHighlightEnd));
  // The function appends, so the first result has to go before the next comparison.
  out.clear();
  // Each of the three ESC bytes is replaced on its own, and the last one has nothing after it,
  // which covers an ESC at the very end.
  AppendShownKeepingHighlights(out, "\x1b[31mred\x1b[0;22\x1b");
  EXPECT_EQ(out, "\\x1b[31mred\\x1b[0;22\\x1b");
}

}  // namespace
}  // namespace console
