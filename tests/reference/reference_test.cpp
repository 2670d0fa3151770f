// Differential tests: each test writes a corpus, has the Go program of this
// folder evaluate it with Go's standard library, and compares every result
// with the plugin's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/restore.h"
#include "cli/core/quote.h"
#include "cli/json/json.h"
#include "cli/url/url.h"
#include "corpus.h"

namespace reference {
namespace {

// The cast keeps bytes from 0x80 up from becoming negative table indexes where char is signed. The
// output has only hex digits, so tabs and line ends in the data cannot break the corpus format.
std::string Hex(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : s) {
    out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
  }
  return out;
}

// Turns each pair of digits into a byte, so 0a41 gives a line feed and A. An odd last digit is
// dropped, and a pair such as zz makes std::stoi throw.
std::string Unhex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// One line of the corpus file. The kind selects the operation on both sides, and args hold raw
// bytes that are hex-coded only on writing.
struct Input {
  std::string kind;
  std::vector<std::string> args;
};

// The reference program's canonical text for each input, in order.
std::vector<std::string> Reference(const std::string& name, const std::vector<Input>& inputs) {
  // The name must be unique to a test, since both files are named after it and a second user would
  // overwrite them.
  const std::string corpus = std::string(KOVO_REFERENCE_WORKDIR) + "/" + name + ".corpus";
  const std::string results = std::string(KOVO_REFERENCE_WORKDIR) + "/" + name + ".results";
  {
    // The enclosing block closes the stream, and so flushes the corpus, before the reference
    // program reads it.
    std::ofstream out(corpus, std::ios::binary);
    for (const auto& input : inputs) {
      out << input.kind;
      // An empty argument still writes its tab, which keeps a query without arguments distinct
      // from one with two empty ones.
      for (const auto& arg : input.args) out << '\t' << Hex(arg);
      out << '\n';
    }
  }
  const std::string command =
      std::string("'") + KOVO_REFERENCE + "' '" + corpus + "' '" + results + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "reference program failed: " << command;
    return {};
  }
  std::ifstream in(results, std::ios::binary);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) texts.push_back(Unhex(line));
  // A count mismatch is recorded without stopping, since gtest's ASSERT macros need a void
  // function. Callers must therefore compare the sizes before they index the result.
  EXPECT_EQ(texts.size(), inputs.size()) << "results of " << name;
  return texts;
}

// Runs a corpus and compares; reports at most a few mismatches in full.
template <class Ours>
void Compare(const std::string& name, const std::vector<Input>& inputs, Ours ours) {
  const auto expected = Reference(name, inputs);
  // Reference has already recorded the failure; going on would read past the end of expected.
  if (expected.size() != inputs.size()) return;
  size_t mismatches = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string actual = ours(inputs[i]);
    if (actual == expected[i]) continue;
    if (++mismatches <= 5) {
      std::string shown;
      // Cut to 300 bytes because a text of 2048 code points can reach 8192 bytes.
      for (const auto& arg : inputs[i].args) shown += core::Quote(arg.substr(0, 300)) + " ";
      ADD_FAILURE() << name << " input " << i << ": " << shown
                    << "\n  Go:   " << core::Quote(expected[i])
                    << "\n  ours: " << core::Quote(actual);
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << inputs.size() << " " << name << " inputs";
}

// The records the reference program decodes into, mirrored.
struct ShapeA {
  std::string Label;
  // Initialized because a document may leave the field unset, and Render would then read an
  // indeterminate value.
  bool Kovo = false;
  int64_t Big = 0;
  struct Sub {
    std::string Name;
    bool Flag = false;
    int32_t Small = 0;
    void Bind(json::Fields& f) {
      f.Text("name", Name);
      f.Bool("flag", Flag);
      f.Int32("small", Small);
    }
  } Sub;
  struct Item {
    std::string ID;
    int64_t Timestamp = 0;
    void Bind(json::Fields& f) {
      f.Text("ID", ID);
      f.Int64("Timestamp", Timestamp);
    }
  };
  std::vector<Item> Items;
  // A field added here also has to be added to Render, to the Go program's record and to kKeys, or
  // the two sides differ or random documents miss it.
  void Bind(json::Fields& f) {
    f.Text("label", Label);
    f.Bool("kovo", Kovo);
    f.Int64("big", Big);
    f.Record("sub", Sub);
    f.List("items", Items);
  }
  // Must match the Go program's text byte for byte. Texts are in hex, so a decoded comma or brace
  // cannot pass for the framing. An untouched record gives "label= kovo=false big=0 sub={,false,0}
  // items=[]".
  std::string Render() const {
    std::ostringstream s;
    s << std::boolalpha << "label=" << Hex(Label) << " kovo=" << Kovo << " big=" << Big << " sub={"
      << Hex(Sub.Name) << "," << Sub.Flag << "," << Sub.Small << "} items=[";
    for (const auto& i : Items) s << "{" << Hex(i.ID) << "," << i.Timestamp << "}";
    s << "]";
    return s.str();
  }
};

// Decoded from the same documents as ShapeA. The two share only the key kovo, so the other fields
// of one record are unknown members to the other.
struct ShapeB {
  std::string Msg, KovoAPI;
  bool Kovo = false;
  int32_t Count = 0;
  struct Entity {
    std::string UniqueID, Extra;
    void Bind(json::Fields& f) {
      f.Text("unique_id", UniqueID);
      f.Text("extra", Extra);
    }
  } Entity;
  void Bind(json::Fields& f) {
    f.Text("user_message", Msg);
    f.Text("kovoAPI", KovoAPI);
    f.Bool("kovo", Kovo);
    f.Int32("count", Count);
    f.Record("entity", Entity);
  }
  std::string Render() const {
    std::ostringstream s;
    s << std::boolalpha << "msg=" << Hex(Msg) << " api=" << Hex(KovoAPI) << " kovo=" << Kovo
      << " count=" << Count << " entity={" << Hex(Entity.UniqueID) << "," << Hex(Entity.Extra)
      << "}";
    return s.str();
  }
};

std::string Outcome(const core::Status& status) {
  return status.ok() ? "ok" : "error: " + status.error().message;
}

// Go names a record type by its full declaration; ours says "struct".
std::string ShortTypeNames(std::string text) {
  // Keeps the phrase up to the word struct and erases from the space before the brace to the end
  // of the line, so " of type struct { A int }" becomes " of type struct". The search then resumes
  // after the kept part.
  for (const std::string type : {" of type struct {", " of type []struct {"}) {
    for (size_t at = text.find(type); at != std::string::npos; at = text.find(type, at)) {
      const size_t end = text.find('\n', at);
      text.erase(at + type.size() - 2,
                 end == std::string::npos ? end : end - (at + type.size() - 2));
      at += type.size() - 2;
    }
  }
  return text;
}

std::string DecodeShapes(const Input& input) {
  const bool first = input.kind == "json-first";
  const std::string& doc = input.args[0];
  ShapeA a;
  const auto status_a = first ? json::DecodeFirst(doc, a) : json::DecodeWhole(doc, a);
  ShapeB b;
  const auto status_b = first ? json::DecodeFirst(doc, b) : json::DecodeWhole(doc, b);
  // A whole std::string is read without end checks; it must come out the same.
  ShapeA c;
  const auto status_c = json::Decode(doc, first, [&c](json::Fields& f) { c.Bind(f); });
  // The returned text starts with neither "ok" nor "error: ", so the test's ordinary comparison
  // reports the difference.
  if (Outcome(status_c) + c.Render() != Outcome(status_a) + a.Render()) {
    return "std::string reading differs: " + Outcome(status_c) + "\n" + c.Render();
  }
  return Outcome(status_a) + "\n" + a.Render() + "\n" + Outcome(status_b) + "\n" + b.Render();
}

TEST(DifferentialTest, JsonDecodingMatchesEncodingJson) {
  std::vector<Input> inputs;
  for (const auto& doc : JsonDocuments(1500)) {
    inputs.push_back({"json-whole", {doc}});
    inputs.push_back({"json-first", {doc}});
  }
  // Compare is not used here because the expected texts must first pass through ShortTypeNames.
  const auto expected = Reference("json", inputs);
  ASSERT_EQ(expected.size(), inputs.size());
  std::vector<std::string> normalized;
  for (const auto& e : expected) normalized.push_back(ShortTypeNames(e));
  size_t mismatches = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string actual = DecodeShapes(inputs[i]);
    if (actual == normalized[i]) continue;
    if (++mismatches <= 5) {
      ADD_FAILURE() << inputs[i].kind << " " << core::Quote(inputs[i].args[0].substr(0, 300))
                    << "\n  Go:   " << core::Quote(normalized[i])
                    << "\n  ours: " << core::Quote(actual);
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << inputs.size() << " decodings";
}

TEST(DifferentialTest, RestoreBodyMatchesMarshalWithOmitempty) {
  Chooser choose(31337);
  std::vector<Input> inputs = {{"marshal", {"", "", "", "", "", ""}},
                               {"marshal", {"p", "s", "b", "t", "r", "g"}}};
  for (int i = 0; i < 400; ++i) {
    std::vector<std::string> fields;
    // Empty fields are made frequent so that the omission of empty members is tried in many
    // combinations.
    for (int f = 0; f < 6; ++f) fields.push_back(choose.Chance(30) ? "" : RandomText(choose, 8));
    inputs.push_back({"marshal", fields});
  }
  Compare("marshal", inputs, [](const Input& in) {
    const commands::Request body{.PlanId = in.args[0],
                                 .ServiceId = in.args[1],
                                 .BackupID = in.args[2],
                                 .TargetTimestamp = in.args[3],
                                 .RestorePoint = in.args[4],
                                 .SourceServiceInstanceGUID = in.args[5]};
    return body.JSON();
  });
}

TEST(DifferentialTest, QuoteMatchesStrconvQuote) {
  std::vector<Input> inputs;
  for (const auto& text : QuoteTexts(600)) inputs.push_back({"quote", {text}});
  for (const auto& text : CodePointSweep(2048)) inputs.push_back({"quote", {text}});
  Compare("quote", inputs, [](const Input& in) { return core::Quote(in.args[0]); });
}

std::string DescribeURL(const Input& in) {
  const auto u = url::Parse(in.args[0]);
  if (!u.ok()) return "error: " + u.error().message;
  // The dash cannot come from Hex, so it marks a missing user part, unlike an empty username. The
  // colon follows has_password, so username u with an empty password gives "75:".
  std::string user = "-";
  if (u->User) {
    user = Hex(u->User->username);
    if (u->User->has_password) user += ":" + Hex(u->User->password);
  }
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  return "scheme=" + Hex(u->Scheme) + "\nopaque=" + Hex(u->Opaque) + "\nuser=" + user +
         "\nhost=" + Hex(u->Host) + "\npath=" + Hex(u->Path) + "\nrawpath=" + Hex(u->RawPath) +
         "\nforcequery=" + flag(u->ForceQuery) + "\nquery=" + Hex(u->RawQuery) +
         "\nfragment=" + Hex(u->Fragment) + "\nrawfragment=" + Hex(u->RawFragment) +
         "\nomithost=" + flag(u->OmitHost) + "\nstring=" + Hex(u->String()) +
         "\nredacted=" + Hex(u->Redacted()) + "\nescapedpath=" + Hex(u->EscapedPath()) +
         "\nhostname=" + Hex(u->Hostname()) + "\nport=" + Hex(u->Port());
}

TEST(DifferentialTest, UrlParsingAndRenderingMatchNetUrl) {
  std::vector<Input> inputs;
  for (const auto& u : UrlReferences(1500)) inputs.push_back({"url", {u}});
  Compare("url", inputs, DescribeURL);
}

TEST(DifferentialTest, QueryEncodingAndEscapingMatchNetUrl) {
  Chooser choose(555);
  std::vector<Input> inputs = {{"query", {}}, {"query", {"", ""}}};
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> pairs;
    const size_t n = choose.Below(5);
    for (size_t k = 0; k < n; ++k) {
      // The fixed key makes repeats within one query likely, which tests several values under one
      // key.
      pairs.push_back(choose.Chance(30) ? "limit" : RandomText(choose, 4));
      pairs.push_back(RandomText(choose, 6));
    }
    inputs.push_back({"query", pairs});
    inputs.push_back({"escape", {RandomText(choose, 10)}});
  }
  inputs.push_back({"escape", {"*"}});
  Compare("query", inputs, [](const Input& in) {
    if (in.kind == "escape")
      return url::QueryEscape(in.args[0]) + "\n" + url::PathEscape(in.args[0]);
    url::Values values;
    for (size_t i = 0; i + 1 < in.args.size(); i += 2) values[in.args[i]].push_back(in.args[i + 1]);
    return url::EncodeQuery(values);
  });
}

TEST(DifferentialTest, PathCleaningAndJoiningMatchGoPath) {
  const auto paths = Paths(400);
  std::vector<Input> inputs;
  for (const auto& p : paths) inputs.push_back({"clean", {p}});
  Chooser choose(77);
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> elements;
    const size_t n = choose.Below(5);
    // Elements come from the same list that is cleaned above, so empty, rooted and parent paths
    // get joined too, and n may be 0.
    for (size_t k = 0; k < n; ++k) elements.push_back(choose.Pick(paths));
    inputs.push_back({"join", elements});
  }
  Compare("path", inputs, [](const Input& in) {
    return in.kind == "clean" ? url::CleanPath(in.args[0]) : url::JoinPath(in.args);
  });
}

}  // namespace
}  // namespace reference
