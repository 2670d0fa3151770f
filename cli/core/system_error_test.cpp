/*
 * Checks the sentence form against a table of texts, and the errno texts against literal wording.
 */
#include "cli/core/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace core {
namespace {

// The last row starts with a two-byte capital letter, which the ASCII-only lowering must leave
// untouched.
TEST(SystemErrorTest, TextsReadInsideASentence) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"Connection refused", "connection refused"},
      {"No such file or directory", "no such file or directory"},
      {"RFS specific error", "RFS specific error"},  // an abbreviation stays
      {"DNS server returned answer with no data", "DNS server returned answer with no data"},
      {"already lower", "already lower"},
      {"I/O error", "i/O error"},  // only a capital second letter marks an abbreviation
      {"X", "x"},
      {"", ""},
      {"\xC3\x89"
       "chec",
       "\xC3\x89"
       "chec"},
  };
  for (const auto& c : cases) EXPECT_EQ(InSentence(c.text), c.want) << c.text;
}

// The expected words belong to the C library, so one that phrases these errors differently fails
// here with the code unchanged.
TEST(SystemErrorTest, ErrnoTextsAreTheCLibrarysInsideASentence) {
  EXPECT_EQ(ErrnoMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(ErrnoText(ECONNREFUSED), "connection refused");
}

}  // namespace
}  // namespace core
