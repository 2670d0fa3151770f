#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/json/json.h"

namespace json {
namespace {

TEST(JsonWriteTest, EscapesLikeTheReferenceEncoderWithShortControlEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text / 123", "plain text / 123"},
      {"\"\\", "\\\"\\\\"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\0\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\x7f"},
      {"<a href='x'>&amp;</a>", "\\u003ca href='x'\\u003e\\u0026amp;\\u003c/a\\u003e"},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b\xE2\x82",
       "a\\ufffdb\\ufffd\\ufffd"},
      {"\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeString(text), escaped) << text;
}

TEST(JsonWriteTest, ObjectWriterKeepsOrderAndLeavesOutEmptyOptionalMembers) {
  ObjectWriter w;
  w.Text("plan_id", "");
  w.Text("service_id", "s<1>");
  w.OptionalText("backup_id", "");
  w.OptionalText("target_timestamp", "2024");
  w.OptionalText("restore_point", "");
  EXPECT_EQ(w.Finish(),
            R"({"plan_id":"","service_id":"s\u003c1\u003e","target_timestamp":"2024"})");
  EXPECT_EQ(ObjectWriter().Finish(), "{}");
}

TEST(JsonWriteTest, FormattedStyleSpacesMembersAndEscapesOnlyWhatJSONRequires) {
  ObjectWriter w(ObjectWriter::Style::kFormatted);
  w.Text("plan_id", "p<1>&\"\n");
  w.OptionalText("backup_id", "");
  w.Text("service_id", "s\xff");
  EXPECT_EQ(w.Finish(), "{\"plan_id\": \"p<1>&\\\"\\n\", \"service_id\": \"s\xff\"}");
  EXPECT_EQ(ObjectWriter(ObjectWriter::Style::kFormatted).Finish(), "{}");
}

}  // namespace
}  // namespace json
