#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/json/testing/tree.h"

namespace json {
namespace {

struct SyntaxCase {
  std::string input;
  std::string whole;  // error of whole-document parsing, "" for success
  std::string first;  // error of first-value parsing, "" for success
};

TEST(JsonParseTest, AcceptsAndRefusesLikeTheReferenceDecoder) {
  const std::vector<SyntaxCase> cases = {
      {"", "unexpected end of JSON input", "EOF"},
      {" \t\r\n", "unexpected end of JSON input", "EOF"},
      {"{}", "", ""},
      {" [1, -0, 0.5, 1e3, -2E-2, true, false, null, \"\"] ", "", ""},
      {"{\"a\":1} x", "invalid character 'x' after top-level value", ""},
      {"{\"a\":1}{", "invalid character '{' after top-level value", ""},
      {"1 2", "invalid character '2' after top-level value", ""},
      {"12x", "invalid character 'x' after top-level value", ""},
      {"{", "unexpected end of JSON input", "unexpected EOF"},
      {"[1,", "unexpected end of JSON input", "unexpected EOF"},
      {"\"abc", "unexpected end of JSON input", "unexpected EOF"},
      {"tru", "invalid character ' ' in literal true (expecting 'e')", "unexpected EOF"},
      {"nul", "invalid character ' ' in literal null (expecting 'l')", "unexpected EOF"},
      {"-", "invalid character ' ' in numeric literal", "unexpected EOF"},
      {"x", "invalid character 'x' looking for beginning of value",
       "invalid character 'x' looking for beginning of value"},
      {"NaN", "invalid character 'N' looking for beginning of value",
       "invalid character 'N' looking for beginning of value"},
      {"[Infinity]", "invalid character 'I' looking for beginning of value",
       "invalid character 'I' looking for beginning of value"},
      {"01", "invalid character '1' after top-level value", ""},
      {"[01]", "invalid character '1' after array element",
       "invalid character '1' after array element"},
      {"[1.]", "invalid character ']' after decimal point in numeric literal",
       "invalid character ']' after decimal point in numeric literal"},
      {"[1e]", "invalid character ']' in exponent of numeric literal",
       "invalid character ']' in exponent of numeric literal"},
      {"[+1]", "invalid character '+' looking for beginning of value",
       "invalid character '+' looking for beginning of value"},
      {"[.5]", "invalid character '.' looking for beginning of value",
       "invalid character '.' looking for beginning of value"},
      {"[1,]", "invalid character ']' looking for beginning of value",
       "invalid character ']' looking for beginning of value"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string",
       "invalid character '}' looking for beginning of object key string"},
      {"{a:1}", "invalid character 'a' looking for beginning of object key string",
       "invalid character 'a' looking for beginning of object key string"},
      {"{\"a\" 1}", "invalid character '1' after object key",
       "invalid character '1' after object key"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair",
       "invalid character '\"' after object key:value pair"},
      {"['a']", "invalid character '\\'' looking for beginning of value",
       "invalid character '\\'' looking for beginning of value"},
      {"[trux]", "invalid character 'x' in literal true (expecting 'e')",
       "invalid character 'x' in literal true (expecting 'e')"},
      {"\"a\tb\"", "invalid character '\\t' in string literal",
       "invalid character '\\t' in string literal"},
      {"\"\\x\"", "invalid character 'x' in string escape code",
       "invalid character 'x' in string escape code"},
      {"\"\\u12G4\"", "invalid character 'G' in \\u hexadecimal character escape",
       "invalid character 'G' in \\u hexadecimal character escape"},
      {"/* c */ 1", "invalid character '/' looking for beginning of value",
       "invalid character '/' looking for beginning of value"},
      {"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value",
       "invalid character '\xC3\xAF' looking for beginning of value"},
      {std::string("{}\0", 3), "invalid character '\\x00' after top-level value", ""},
      {std::string("[\0]", 3), "invalid character '\\x00' looking for beginning of value",
       "invalid character '\\x00' looking for beginning of value"},
      {std::string("\"a\0\"", 4), "invalid character '\\x00' in string literal",
       "invalid character '\\x00' in string literal"},
      {"[\x80]", "invalid character '\\u0080' looking for beginning of value",
       "invalid character '\\u0080' looking for beginning of value"},
      // Numbers beyond any machine type are well-formed.
      {"[1e400, -1e99999, 123456789012345678901234567890]", "", ""},
      {"[" + std::string(400, '9') + "]", "", ""},
  };
  for (const auto& c : cases) {
    const auto whole = ParseWhole(c.input);
    EXPECT_EQ(whole.ok() ? "" : whole.error().message, c.whole) << "whole: " << c.input;
    const auto first = ParseFirst(c.input);
    EXPECT_EQ(first.ok() ? "" : first.error().message, c.first) << "first: " << c.input;
  }
}

TEST(JsonParseTest, KeepsMembersInOrderWithDuplicatesAndNumberTexts) {
  const auto v = ParseWhole(R"({"b":1.50,"a":[true,null],"b":-0,"big":1e400})");
  ASSERT_TRUE(v.ok()) << v.error().message;
  ASSERT_EQ(v->kind, Value::Kind::Object);
  ASSERT_EQ(v->members.size(), 4u);
  EXPECT_EQ(v->members[0].first, "b");
  EXPECT_EQ(v->members[0].second.text, "1.50");
  EXPECT_EQ(v->members[1].first, "a");
  ASSERT_EQ(v->members[1].second.items.size(), 2u);
  EXPECT_TRUE(v->members[1].second.items[0].boolean);
  EXPECT_EQ(v->members[1].second.items[1].kind, Value::Kind::Null);
  EXPECT_EQ(v->members[2].second.text, "-0");
  EXPECT_EQ(v->members[3].second.kind, Value::Kind::Number);
  EXPECT_EQ(v->members[3].second.text, "1e400");
}

TEST(JsonParseTest, FirstValueIgnoresWhatFollows) {
  const auto v = ParseFirst(R"( {"a":"x"} trailing {garbage)");
  ASSERT_TRUE(v.ok()) << v.error().message;
  ASSERT_EQ(v->members.size(), 1u);
  EXPECT_EQ(v->members[0].second.text, "x");
  const auto n = ParseFirst("1e999,");
  ASSERT_TRUE(n.ok()) << n.error().message;
  EXPECT_EQ(n->text, "1e999");
}

TEST(JsonParseTest, TextsCarryBadBytesAndSurrogatesAsReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"a\xFF"
       "b\"",
       "a" + r + "b"},
      {"\"\xE2\x82\"", r + r},                    // cut-short sequence: one per byte
      {"\"\xED\xA0\x80\"", r + r + r},            // encoded surrogate
      {"\"\xC0\xAF\"", r + r},                    // overlong form
      {"\"\xE2\x82\xAC\"", "\xE2\x82\xAC"},       // valid euro sign kept
      {R"("\ud800")", r},                         // lone high surrogate
      {R"("\udc00x")", r + "x"},                  // lone low surrogate
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // pair
      {R"("\ud800\ud83d\ude00")", r + "\xF0\x9F\x98\x80"},
      {R"("\ud800\u0041")", r + "A"},
      {R"("\\ud800")", "\\ud800"},  // escaped backslash, no escape
      {R"("\u0000\/\b")", std::string("\0/\b", 3)},
  };
  for (const auto& [input, text] : cases) {
    const auto v = ParseWhole(input);
    ASSERT_TRUE(v.ok()) << input << ": " << v.error().message;
    EXPECT_EQ(v->text, text) << input;
  }
  const auto key = ParseWhole("{\"k\xFF\":1}");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->members[0].first, "k" + r);
}

TEST(JsonParseTest, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
  const size_t limit = 10000;
  const auto nested = [](size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_TRUE(ParseWhole(nested(limit, '[', ']')).ok());
  const auto deep = ParseWhole(nested(limit + 1, '[', ']'));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "invalid character '[' exceeded max depth");
  std::string objects;
  for (size_t i = 0; i < limit; ++i) objects += "{\"a\":";
  objects += "1" + std::string(limit, '}');
  EXPECT_TRUE(ParseFirst(objects).ok());
  EXPECT_FALSE(ParseFirst("{\"a\":" + objects + "}").ok());
  // A far deeper tree built by hand is torn down without recursion.
  Value root;
  Value* v = &root;
  for (int i = 0; i < 200000; ++i) {
    v->kind = Value::Kind::Array;
    v->items.emplace_back();
    v = &v->items.back();
  }
}

}  // namespace
}  // namespace json
