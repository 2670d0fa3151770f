#include "cli/core/utf16.h"

#include <gtest/gtest.h>

namespace core::utf16 {
namespace {

TEST(Utf16Test, RoundTripsAndReplacesWhatCannotBeConverted) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } both_ways[] = {
      {"", u""},
      {"données-db", u"données-db"},
      {"数据库", u"数据库"},
      {"db-😀", u"db-😀"},  // a surrogate pair
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", u"\uffff\U0010ffff"},
  };
  for (const auto& c : both_ways) {
    EXPECT_EQ(FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  // Bad UTF-8 bytes (each byte of a cut sequence or an encoded surrogate) and
  // lone surrogates.
  EXPECT_EQ(FromUtf8("a\xe6\x97z\xed\xa0\x80"), u"a\ufffd\ufffdz\ufffd\ufffd\ufffd");
  EXPECT_EQ(ToUtf8(std::u16string{u'a', 0xD83D, u'b', 0xDE00}), "a\ufffdb\ufffd");
  EXPECT_EQ(ToUtf8(std::u16string{0xD83D}), "\ufffd");
}

}  // namespace
}  // namespace core::utf16
