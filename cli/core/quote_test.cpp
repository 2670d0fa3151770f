#include "cli/core/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace core {
namespace {

TEST(QuoteTest, EscapesLikeGoQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"https://api.example.com/x?y=1", R"("https://api.example.com/x?y=1")"},
      {"say \"hi\" \\ 'there'", R"("say \"hi\" \\ 'there'")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"\xFF"
       "a\xC3",
       R"("\xffa\xc3")"},                     // bad bytes
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},  // encoded surrogate is three bad bytes
      {"\xC2\x85\xC2\xA0\xC2\xAD", R"("\u0085\u00a0\u00ad")"},  // C1 control, NBSP, soft hyphen
      {"\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF", R"("\u2028\u2029\ufeff")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},  // language tag
      {"\xF4\x8F\xBF\xBF", R"("\U0010ffff")"},  // noncharacter
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD\""},
      {"\xE3\x80\x80", R"("\u3000")"},  // ideographic space is not printable
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(Quote(text), quoted) << text;
}

}  // namespace
}  // namespace core
