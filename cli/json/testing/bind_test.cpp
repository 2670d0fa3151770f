/*
 * Pins down how JSON text fills records: key matching, nulls, duplicates, integer ranges, type
 * errors, raw fields and decoding of a first value. Most tests are tables of input, expected
 * record and expected message, run by one helper through the direct decoder twice and through the
 * parsed tree once, so a change to one decoder that the other lacks shows up as a failure. Records
 * are compared as one line of text, which also catches fields that should have stayed as they
 * were. The last test instead counts how often a record type is asked for its fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/json/testing/tree.h"

namespace json {
namespace {

// Element type of the list in Outer. Its defaults show as {,0}, which is how a null or wrongly
// typed element appears in the expected text.
struct Item {
  std::string ID;
  int64_t Timestamp = 0;
  void Bind(Fields& f) {
    f.Text("ID", ID);
    f.Int64("Timestamp", Timestamp);
  }
};

struct Inner {
  std::string Name;
  bool Flag = false;
  int32_t Small = 0;
  void Bind(Fields& f) {
    f.Text("name", Name);
    f.Bool("flag", Flag);
    f.Int32("small", Small);
  }
};

// Label starts as "pre" so that a field left alone can be told from one set to an empty string.
// The keys kovo and sub begin with letters that have non-ASCII case variants, which the key
// matching test uses.
struct Outer {
  std::string Label = "pre";
  bool Kovo = false;
  int64_t Big = 0;
  Inner Sub;
  std::vector<Item> Items;
  void Bind(Fields& f) {
    f.Text("label", Label);
    f.Bool("kovo", Kovo);
    f.Int64("big", Big);
    f.Record("sub", Sub);
    f.List("items", Items);
  }
  // Every field in one line, for comparing whole records in tables.
  std::string Show() const {
    // The tables spell this format out literally, so changing it means changing each expected
    // record. A filled record reads like "label=x kovo=1 big=3 sub={n,1,0} items=[{a,1}]".
    std::string s = "label=" + Label + " kovo=" + (Kovo ? "1" : "0") +
                    " big=" + std::to_string(Big) + " sub={" + Sub.Name + "," +
                    (Sub.Flag ? "1" : "0") + "," + std::to_string(Sub.Small) + "} items=[";
    for (const auto& i : Items) s += "{" + i.ID + "," + std::to_string(i.Timestamp) + "}";
    return s + "]";
  }
};

// Must equal Show() of a default Outer.
const std::string kUntouched = "label=pre kovo=0 big=0 sub={,0,0} items=[]";

struct Case {
  std::string input;
  std::string filled;
  std::string error;  // "" for success
};

// Each case is decoded straight from the text and through the tree; both
// must give the expected record and message.
void Check(const std::vector<Case>& cases, bool first) {
  for (const auto& c : cases) {
    // Each way of decoding gets its own new record, so nothing filled by one can hide a gap in
    // another.
    Outer record;
    const auto status = first ? DecodeFirst(c.input, record) : DecodeWhole(c.input, record);
    EXPECT_EQ(record.Show(), c.filled) << c.input;
    // The message alone is compared, not the kind of the error.
    EXPECT_EQ(status.ok() ? "" : status.error().message, c.error) << c.input;

    // A whole std::string is read without end checks: the same outcome.
    Outer from_string;
    const auto read = Decode(c.input, first, [&from_string](Fields& f) { from_string.Bind(f); });
    EXPECT_EQ(from_string.Show(), c.filled) << "from a std::string: " << c.input;
    EXPECT_EQ(read.ok() ? "" : read.error().message, c.error) << "from a std::string: " << c.input;

    Outer by_tree;
    const auto tree = first ? ParseFirst(c.input) : ParseWhole(c.input);
    // A parse error skips binding and becomes the status, leaving by_tree at its defaults, as the
    // malformed inputs expect.
    const auto bound = tree.ok() ? Bind(*tree, [&by_tree](Fields& f) { by_tree.Bind(f); })
                                 : core::Status(tree.error());
    EXPECT_EQ(by_tree.Show(), c.filled) << "through the tree: " << c.input;
    EXPECT_EQ(bound.ok() ? "" : bound.error().message, c.error) << "through the tree: " << c.input;
  }
}

TEST(JsonBindTest, FillsFieldsAndNestedRecordsAndLists) {
  // The numbers are the lowest int64 and the highest int32. The null element still adds a default
  // item, and c lacks a Timestamp and so keeps 0. Unknown members are skipped without converting
  // their values, so 1e999 raises no range error.
  Check(
      {{R"({"label":"x","kovo":true,"big":-9223372036854775808,"sub":{"name":"n","flag":true,)"
        R"("small":2147483647},"items":[{"ID":"a","Timestamp":1},null,{"ID":"c"}],"other":[1]})",
        "label=x kovo=1 big=-9223372036854775808 sub={n,1,2147483647} items=[{a,1}{,0}{c,0}]", ""},
       {"{}", kUntouched, ""},
       {"null", kUntouched, ""},
       {R"({"unknown":{"deep":[{"x":1e999}]},"sub":{"unknown":"x"}})", kUntouched, ""}},
      false);
}

TEST(JsonBindTest, MatchesKeysExactlyFirstThenIgnoringLetterCase) {
  // Members are stored in document order, so the later "Label", which matches label by folding,
  // overwrites the exact match before it. A trailing space or an accented letter is not a case
  // difference and matches nothing.
  Check({{R"({"LABEL":"a"})", "label=a kovo=0 big=0 sub={,0,0} items=[]", ""},
         {R"({"label":"exact","Label":"folded"})", "label=folded kovo=0 big=0 sub={,0,0} items=[]",
          ""},
         {R"({"KOVO":true})", "label=pre kovo=1 big=0 sub={,0,0} items=[]", ""},
         // Kelvin sign and long s fold to k and s.
         {"{\"\xE2\x84\xAAovo\":true,\"\xC5\xBF\x75\x62\":{\"name\":\"n\"}}",
          "label=pre kovo=1 big=0 sub={n,0,0} items=[]", ""},
         {R"({"labe":"x","label ":"y","kovó":true})", kUntouched, ""},
         {R"({"Items":[{"id":"a","TIMESTAMP":5}]})",
          "label=pre kovo=0 big=0 sub={,0,0} items=[{a,5}]", ""}},
        false);
}

TEST(JsonBindTest, NullsAndDuplicates) {
  // Null leaves text, flags, numbers and records alone but empties a list, hence items=[] in the
  // second case. In the replaced list, c shows Timestamp 0: the 1 from the earlier first element
  // must not shine through.
  Check({{R"({"label":null,"kovo":null,"big":null,"sub":null})", kUntouched, ""},
         {R"({"items":[{"ID":"a"}],"items":null})", kUntouched, ""},
         {R"({"label":"a","label":"b","label":null})", "label=b kovo=0 big=0 sub={,0,0} items=[]",
          ""},
         // Records merge; a later list replaces an earlier one.
         {R"({"sub":{"name":"n"},"sub":{"flag":true},"sub":null})",
          "label=pre kovo=0 big=0 sub={n,1,0} items=[]", ""},
         {R"({"items":[{"ID":"a","Timestamp":1},{"ID":"b"}],"items":[{"ID":"c"}]})",
          "label=pre kovo=0 big=0 sub={,0,0} items=[{c,0}]", ""},
         {R"({"items":[]})", kUntouched, ""}},
        false);
}

TEST(JsonBindTest, IntegersOnlyFromJsonIntegersInRange) {
  const auto error = [](const std::string& value, const std::string& field,
                        const std::string& type) {
    // The dot before the field belongs to the message, so callers pass "big" or "sub.small"
    // without it.
    return "json: cannot unmarshal " + value + " into Go struct field ." + field + " of type " +
           type;
  };
  // Both edges of the ranges are tried, just inside and just outside. Notation counts as well as
  // value: 1.0 and 1e2 are whole numbers but are refused because of the fraction and the exponent.
  // In the last case the element was added before its field failed, so it stays in the list with
  // 0, and the path names the list without an index.
  Check({{R"({"big":9223372036854775807})",
          "label=pre kovo=0 big=9223372036854775807 sub={,0,0} items=[]", ""},
         {R"({"big":-0})", kUntouched, ""},
         {R"({"big":9223372036854775808})", kUntouched,
          error("number 9223372036854775808", "big", "int64")},
         {R"({"big":1.0})", kUntouched, error("number 1.0", "big", "int64")},
         {R"({"big":1e2})", kUntouched, error("number 1e2", "big", "int64")},
         {R"({"big":"5"})", kUntouched, error("string", "big", "int64")},
         {R"({"sub":{"small":2147483648}})", kUntouched,
          error("number 2147483648", "sub.small", "int32")},
         {R"({"sub":{"small":-2147483649}})", kUntouched,
          error("number -2147483649", "sub.small", "int32")},
         {R"({"sub":{"small":-2147483648}})",
          "label=pre kovo=0 big=0 sub={,0,-2147483648} items=[]", ""},
         {R"({"items":[{"Timestamp":1.7e9}]})", "label=pre kovo=0 big=0 sub={,0,0} items=[{,0}]",
          error("number 1.7e9", "items.Timestamp", "int64")}},
        false);
}

TEST(JsonBindTest, WrongTypesFailAfterFillingEverythingElse) {
  // A failed field keeps its old value while the members after it are still stored, and a second
  // fault does not replace the first message. A wrong element is reported as type struct under the
  // list's key and leaves a default item behind. A wrong top-level value has no field path, so its
  // message says "Go value". In the malformed case even the label before the fault must stay
  // unset.
  Check({{R"({"kovo":"true","label":"x","big":3})", "label=x kovo=0 big=3 sub={,0,0} items=[]",
          "json: cannot unmarshal string into Go struct field .kovo of type bool"},
         // The first fault in document order is the one reported.
         {R"({"label":5,"kovo":1,"sub":{"flag":"no","name":"n"}})",
          "label=pre kovo=0 big=0 sub={n,0,0} items=[]",
          "json: cannot unmarshal number into Go struct field .label of type string"},
         {R"({"sub":"x","kovo":true})", "label=pre kovo=1 big=0 sub={,0,0} items=[]",
          "json: cannot unmarshal string into Go struct field .sub of type struct"},
         {R"({"items":{"ID":"a"},"label":"y"})", "label=y kovo=0 big=0 sub={,0,0} items=[]",
          "json: cannot unmarshal object into Go struct field .items of type []struct"},
         {R"({"items":["a",{"ID":"b"}]})", "label=pre kovo=0 big=0 sub={,0,0} items=[{,0}{b,0}]",
          "json: cannot unmarshal string into Go struct field .items of type struct"},
         {R"({"label":["a"],"kovo":{}})", kUntouched,
          "json: cannot unmarshal array into Go struct field .label of type string"},
         {R"([{"label":"x"}])", kUntouched,
          "json: cannot unmarshal array into Go value of type struct"},
         {R"("text")", kUntouched, "json: cannot unmarshal string into Go value of type struct"},
         // Malformed text fills nothing.
         {R"({"label":"x","kovo":tru})", kUntouched,
          "invalid character '}' in literal true (expecting 'e')"},
         {"", kUntouched, "unexpected end of JSON input"}},
        false);
}

TEST(JsonBindTest, FirstValueDecoding) {
  // Text after the first value is ignored, even with no space between. Blank input gives "EOF" and
  // a value cut short "unexpected EOF"; in the latter case the label that was already complete is
  // not stored either.
  Check({{R"({"label":"a"} {"label":"b"})", "label=a kovo=0 big=0 sub={,0,0} items=[]", ""},
         {R"({"label":"a"}garbage)", "label=a kovo=0 big=0 sub={,0,0} items=[]", ""},
         {"   ", kUntouched, "EOF"},
         {"", kUntouched, "EOF"},
         {R"({"label":"a")", kUntouched, "unexpected EOF"},
         {"null x", kUntouched, ""}},
        true);
}

// Most inputs place label after metadata, so a right Label also shows that reading went on at the
// proper place after the raw value.
struct WithRaw {
  std::string Meta = "pre";
  std::string Label;
  void Bind(Fields& f) {
    f.Raw("metadata", Meta);
    f.Text("label", Label);
  }
};

// A raw field keeps any value as compact text, the same straight from the
// text and through the tree, and that text decodes to the same value again.
TEST(JsonBindTest, RawFieldsKeepValuesAsCompactText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"metadata": { "b" : [1, 2.50, {"c": null}, []], "a": "x\u003cy", "a": true }, "label": "l"})",
       R"({"b":[1,2.50,{"c":null},[]],"a":"x<y","a":true})"},
      {R"({"Metadata":{},"label":"l"})", "{}"},
      {R"({"metadata":[ ],"label":"l"})", "[]"},
      {R"({"metadata":"q\"\n\u2028\u00e9","label":"l"})", "\"q\\\"\\n\u2028\u00e9\""},
      {R"({"metadata":12e3,"label":"l"})", "12e3"},
      {R"({"metadata":false,"label":"l"})", "false"},
      {"{\"metadata\":{\"k\xff\":\"v\xfe\"},\"label\":\"l\"}",
       "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}"},
      {R"({"metadata":null,"label":"l"})", "pre"},
      {R"({"label":"l"})", "pre"},
      {R"({"metadata":{"x":1},"metadata":null,"label":"l"})", R"({"x":1})"},
  };
  for (const auto& [input, raw] : cases) {
    WithRaw direct;
    ASSERT_TRUE(DecodeWhole(input, direct).ok()) << input;
    EXPECT_EQ(direct.Meta, raw) << input;
    EXPECT_EQ(direct.Label, "l") << input;

    WithRaw by_tree;
    const auto tree = ParseWhole(input);
    ASSERT_TRUE(tree.ok()) << input;
    ASSERT_TRUE(Bind(*tree, [&by_tree](Fields& f) { by_tree.Bind(f); }).ok()) << input;
    EXPECT_EQ(by_tree.Meta, raw) << "through the tree: " << input;

    // "pre" marks a field that was left alone and is not JSON, so it cannot be parsed again.
    if (raw == "pre") continue;
    const auto again = ParseWhole(raw);
    ASSERT_TRUE(again.ok()) << raw;
    // Compact text must be a fixed point: parsing and writing it once more changes nothing.
    EXPECT_EQ(WriteCompact(*again), raw);
  }
}

// Counts how often its declarations are asked for.
struct Counted {
  // Shared by all Counted records, so it counts calls for the type and not for one element.
  static inline int binds = 0;
  std::string ID;
  void Bind(Fields& f) {
    ++binds;
    f.Text("ID", ID);
  }
};

struct CountedList {
  std::vector<Counted> Items;
  void Bind(Fields& f) { f.List("items", Items); }
};

// Covers the direct decoder alone; binding through the tree asks each element for its fields anew.
TEST(JsonBindTest, DeclarationsAreNotedOncePerRecordType) {
  std::string body = R"({"items":[)";
  // The comma is left out before the first element. The key is "id" while the field is "ID", so
  // the elements go through folded matching too.
  for (int i = 0; i < 1000; ++i)
    body += std::string(i ? "," : "") + R"({"id":"b)" + std::to_string(i) + R"("})";
  body += "]}";
  // The counter is static and would carry over from an earlier run in the same process.
  Counted::binds = 0;
  CountedList list;
  ASSERT_TRUE(DecodeWhole(body, list).ok());
  ASSERT_EQ(list.Items.size(), 1000u);
  // Guards the reuse: fields noted from one element must be stored into the element at hand, so
  // the last one has to hold its own ID.
  EXPECT_EQ(list.Items[999].ID, "b999");
  EXPECT_EQ(Counted::binds, 1);
}

}  // namespace
}  // namespace json
