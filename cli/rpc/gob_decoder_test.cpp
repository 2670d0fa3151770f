// The decoder's refusals: streams that are cut, lie about lengths or counts,
// use types nobody defined or define them inconsistently, or nest without
// end, fail with a clear message and never crash or over-read.
#include "cli/rpc/gob_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cli/rpc/gob_encoder.h"
#include "cli/rpc/testing/describe.h"

// Every byte this test program asks of the heap, so that a test can count
// what one decoding costs.
namespace {
// Grows only: nothing is subtracted on release, so the difference of two readings is the sum of
// bytes requested in between, temporary blocks included. Its constant initialisation makes it
// usable by allocations made before main.
std::atomic<size_t> heapBytes{0};
}  // namespace

// malloc may return null for zero bytes, which would look like exhaustion here, so a zero request
// takes one byte. The default array form calls this one, so arrays are counted too.
void* operator new(size_t n) {
  heapBytes += n;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Blocks come from malloc above, so both release forms are replaced to hand them back to free; the
// size is not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace rpc::gob {
namespace {

// Unsigned number of the format: up to 0x7f it is one byte; a larger one is the byte count,
// negated into one byte, then the bytes with the highest first. U(300) gives FE 01 2C: two bytes
// follow, so 256 - 2 = 0xFE.
std::string U(uint64_t x) {
  if (x <= 0x7f) return std::string(1, static_cast<char>(x));
  std::string bytes;
  for (; x != 0; x >>= 8) bytes.insert(bytes.begin(), static_cast<char>(x & 0xff));
  return static_cast<char>(256 - bytes.size()) + bytes;
}
// Signed number: bit 0 holds the sign and the rest the value, complemented when negative. I(65) is
// U(130), or FF 82; I(-65) is U(129), or FF 81, since ~(-65) is 64.
std::string I(int64_t i) {
  return U(i < 0 ? (~static_cast<uint64_t>(i) << 1) | 1 : static_cast<uint64_t>(i) << 1);
}
std::string Str(const std::string& s) { return U(s.size()) + s; }
std::string Msg(const std::string& body) { return U(body.size()) + body; }

WireType Slice(TypeId id, TypeId elem) {
  WireType t;
  t.kind = WireType::Kind::Slice;
  t.id = id;
  t.elem = elem;
  return t;
}
WireType Struct(TypeId id, std::vector<FieldType> fields) {
  WireType t;
  t.kind = WireType::Kind::Struct;
  t.id = id;
  t.name = "T";
  t.fields = std::move(fields);
  return t;
}
// The definition is written by the encoder's own DefinitionBody, so these streams also hold the
// decoder to what the encoder produces.
std::string Def(const WireType& t) { return Msg(DefinitionBody(t)); }

// A Go stream (encoding/gob) of a struct {V any} holding a Square whose Sub
// interface holds another Square holding a Circle: type definitions arrive
// in the middle of the value, inside nested interface values.
const char kNestedInterfaceHex[] =
    "12ffb5030102ffb600010101015601100000003affb6010b6d61696e2e5371756172"
    "65ffb10301010653717561726501ffb2000103010153010400010354616701ff9800"
    "0103537562011000000018ff97030102ff98000102010141010400010142010c0000"
    "004effb24a01020100010b6d61696e2e537175617265ffb22b01040100010b6d6169"
    "6e2e436972636c65ffb303010106436972636c6501ffb40001010101520108000000"
    "09ffb40501fe084000000000";

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

TEST(GobDecoder, RefusesMalformedStreams) {
  const std::string string_def = Def(Slice(65, kString));
  const std::string record_def = Def(Struct(65, {{"Name", kString}}));
  // Its body starts with I(-66), two bytes, which the inconsistent id case replaces by I(-65); the
  // message then defines 65 while its description says 66.
  WireType other_id = Struct(65, {{"A", kInt}});
  other_id.id = 66;  // the description names another id
  std::string self_nested;
  // For the type that is a slice of itself, a count of 1 opens one more level, so 300 of them pass
  // kMaxDepth (256) while each count still fits the bytes left.
  for (int i = 0; i < 300; ++i) self_nested += U(1);
  struct Case {
    const char* name;
    std::string stream;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty message", Msg(""), "gob: empty message"},
      {"length beyond the stream", U(5) + I(kString) + U(0), "gob: unexpected EOF"},
      {"huge length", "\xf8\x7f\xff\xff\xff\xff\xff\xff\xff", "too large"},
      {"bad length byte", "\x80", "invalid message length"},
      {"bad integer", Msg("\x80"), "invalid unsigned integer"},
      {"integer cut", Msg("\xfe\x01"), "unexpected end of message"},
      {"undefined type", Msg(I(63) + U(0) + U(0)), "undefined type id 63"},
      {"string beyond message", Msg(I(kString) + U(0) + U(127) + "a"),
       "string length 127 exceeds the 1 bytes left"},
      {"singleton delta", Msg(I(kString) + U(1) + Str("a")), "non-zero field delta"},
      {"extra data", Msg(I(kString) + U(0) + Str("a") + "z"), "extra data after a value"},
      {"definitions only", string_def, "gob: unexpected EOF"},
      {"data after definition", Msg(DefinitionBody(Slice(65, kString)) + "x"),
       "extra data after the definition of type id 65"},
      {"reserved id", Msg(I(-16) + U(0)), "definition of reserved type id 16"},
      {"id beyond 32 bits", Msg(I(-(int64_t{1} << 40))), "invalid type id"},
      {"duplicate", string_def + string_def, "duplicate definition of type id 65"},
      {"no kind", Msg(I(-65) + U(0)), "definition of type id 65 has no kind"},
      {"two kinds",
       Msg(I(-65) + U(1) + U(1) + U(2) + I(65) + U(0) + U(0) + U(1) + U(1) + U(2) + I(65) + U(0) +
           U(0) + U(0)),
       "has several kinds"},
      {"inconsistent id", Msg(DefinitionBody(other_id).replace(0, 2, I(-65))),
       "definition of type id 65 names itself 66"},
      {"undefined field type", Def(Struct(65, {{"A", 99}})) + Msg(I(65) + U(0)),
       "undefined type id 99"},
      {"field out of range", record_def + Msg(I(65) + U(2) + Str("x") + U(0)),
       "field number out of range"},
      {"struct without end", record_def + Msg(I(65) + U(1) + Str("x")),
       "ends without its terminator"},
      {"absurd count", string_def + Msg(I(65) + U(0) + U(uint64_t{1} << 62) + Str("a")),
       "slice of 4611686018427387904 elements exceeds the message"},
      {"array length",
       Def([] {
         // The value sent for this type counts 3 and carries three elements, so the bytes suffice
         // and the type's length of 2 is what refuses it.
         WireType t;
         t.kind = WireType::Kind::Array;
         t.id = 65;
         t.elem = kInt;
         t.len = 2;
         return t;
       }()) +
           Msg(I(65) + U(0) + U(3) + U(0) + U(0) + U(0)),
       "array of 3 elements for a type of length 2"},
      {"interface name beyond message",
       Def(Struct(65, {{"V", kInterface}})) + Msg(I(65) + U(1) + U(90) + "ab"),
       "interface type name length 90 exceeds"},
      {"nesting without end", Def(Slice(65, 65)) + Msg(I(65) + U(0) + self_nested + U(0)),
       "values nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeStream(c.stream);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().message.find(c.message), std::string::npos)
        << decoded.error().message;
  }
}

TEST(GobDecoder, ReadsPastSelfEncodedAndRecursiveValues) {
  WireType text;
  text.kind = WireType::Kind::TextMarshaler;
  text.id = 65;
  text.name = "Text";
  // The value of type 66 is the counts 2, 0, 1, 0: an outer list of two, the first empty, the
  // second holding one empty list. The text type's value is length-prefixed, which lets the
  // decoder step over it.
  auto decoded = DecodeStream(Def(text) + Msg(I(65) + U(0) + Str("<t>")) + Def(Slice(66, 66)) +
                              Msg(I(66) + U(0) + U(2) + U(0) + U(1) + U(0)));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded->size(), 2u);
  EXPECT_EQ(Describe((*decoded)[0]), "<skipped>");
  EXPECT_EQ(Describe((*decoded)[1]), "[[],[[]]]");
}

// Every cut of a valid stream fails, unless it falls between two values:
// then exactly the values before it are read.
TEST(GobDecoder, RefusesEveryCutOfAValidStream) {
  Encoder encoder;
  PluginMetadata record;
  record.Name = "Solvane";
  record.Commands.push_back({"kovo", "", "help", {"usage\n", {{"-f", "force"}}}});
  encoder.RequestHeader("CliRpcCmd.SetPluginMetadata", 7);
  encoder.Metadata(record);
  encoder.StringList({"a", ""});
  const std::vector<std::string> streams = {encoder.Take(), FromHex(kNestedInterfaceHex)};
  for (const std::string& stream : streams) {
    // Offsets in the stream at which a value ends, ascending. They are right only while the
    // decoder takes no byte from the reader beyond the message it needs.
    std::vector<size_t> ends;
    BufferReader reader(stream);
    Decoder decoder(reader);
    while (reader.remaining() > 0) {
      auto value = decoder.Next();
      ASSERT_TRUE(value.ok()) << value.error().message;
      ends.push_back(stream.size() - reader.remaining());
    }
    // Starts at 1: no value ends at offset 0, so an empty stream would fall into the branch that
    // expects a failure.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
      SCOPED_TRACE(cut);
      auto decoded = DecodeStream(std::string_view(stream).substr(0, cut));
      // With values ending at 40 and 90, a cut at 90 gives complete = 2 and must decode, while a
      // cut at 60 gives 1 and must fail, as 40 is not 60. A cut between a definition and its value
      // must fail too, although it falls between two messages.
      size_t complete = 0;
      while (complete < ends.size() && ends[complete] <= cut) ++complete;
      if (complete > 0 && ends[complete - 1] == cut) {
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        EXPECT_EQ(decoded->size(), complete);
      } else {
        ASSERT_FALSE(decoded.ok());
        // Searching back from position 0 can match only there, so this tests the prefix.
        EXPECT_EQ(decoded.error().message.rfind("gob: ", 0), 0u) << decoded.error().message;
      }
    }
  }
}

TEST(GobDecoder, TypedReadsRefuseOtherKinds) {
  // The 0 after the type id is what a value that is not a struct carries before its content; the 1
  // is true.
  auto decoded = DecodeStream(Msg(I(kBool) + U(0) + U(1)));
  ASSERT_TRUE(decoded.ok());
  const Value& flag = decoded->front();
  EXPECT_EQ(AsString(flag).error().message, "gob: expected string, received bool");
  EXPECT_EQ(AsStringList(flag).error().message, "gob: expected []string, received bool");
  EXPECT_EQ(StringField(flag, "Name").error().message, "gob: expected struct, received bool");
  EXPECT_TRUE(*AsBool(flag));
}

// A list of strings read element by element gives what the tree and the
// typed read give, with the same failures, however many elements it has.
TEST(GobDecoder, StringsOneByOneAsTheTypedReadGivesThem) {
  const std::string strings = Def(Slice(65, kString));
  std::string blank;
  // Each empty string is a lone zero byte, so the count of 100000 exactly fits the message.
  for (int i = 0; i < 100000; ++i) blank += U(0);
  struct Case {
    const char* name;
    std::string stream;
  };
  const std::vector<Case> cases = {
      {"lines", strings + Msg(I(65) + U(0) + U(3) + Str("{") + Str("") + Str("}"))},
      {"lines then more", strings + Msg(I(65) + U(0) + U(2) + Str("ab") + Str("c")) +
                              Msg(I(kString) + U(0) + Str("after"))},
      {"many blank lines", strings + Msg(I(65) + U(0) + U(100000) + blank)},
      {"no lines", strings + Msg(I(65) + U(0) + U(0))},
      {"count beyond the message", strings + Msg(I(65) + U(0) + U(3) + Str("a"))},
      {"string beyond the message", strings + Msg(I(65) + U(0) + U(1) + U(9) + "ab")},
      {"extra data", strings + Msg(I(65) + U(0) + U(1) + Str("a") + "z")},
      {"non-zero delta", strings + Msg(I(65) + U(1) + U(0))},
      {"cut", strings + U(9) + I(65) + U(0)},
      {"a bool", Msg(I(kBool) + U(0) + U(1))},
      {"a list of ints", Def(Slice(65, kInt)) + Msg(I(65) + U(0) + U(1) + I(4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text is not written by hand but comes from Next and AsStringList. Brackets keep
    // blank elements visible: {, an empty string and } give [{][][}].
    std::string want;
    BufferReader whole(c.stream);
    Decoder tree(whole);
    auto value = tree.Next();
    if (!value.ok()) {
      want = "failed: " + value.error().message;
    } else if (auto list = AsStringList(*value); !list.ok()) {
      want = "failed: " + list.error().message;
    } else {
      for (const std::string& item : *list) want += "[" + item + "]";
    }

    std::string got;
    BufferReader reader(c.stream);
    Decoder decoder(reader);
    auto read = decoder.NextStrings(
        [&got](std::string_view item) { got.append("[").append(item).append("]"); });
    // Assigned, not appended, so elements handed out before a defect are dropped as NextStrings
    // asks.
    if (!read.ok()) got = "failed: " + read.error().message;
    EXPECT_EQ(got, want);

    // Joined in the message's buffer: the same text without the brackets.
    std::string flat = want;
    // A failure keeps its brackets, since its text may hold []string. The lists in these cases
    // have no brackets within their elements, so erasing them leaves the joined text.
    if (!flat.starts_with("failed: ")) {
      std::erase(flat, '[');
      std::erase(flat, ']');
    }
    BufferReader again(c.stream);
    Decoder joiner(again);
    auto joined = joiner.NextJoined();
    EXPECT_EQ(joined.ok() ? *joined : "failed: " + joined.error().message, flat);
    // The buffer given away, the stream reads on.
    if (joined.ok() && again.remaining() > 0) {
      EXPECT_TRUE(joiner.Next().ok());
    }
  }
}

// A reply is read as its caller's shape says: a wire type of another kind
// fails before any of it is built, and what the shape leaves out is read
// past unbuilt, so the heap a reply costs is a small multiple of its
// message, however many elements the host packs into it.
TEST(GobDecoder, ShapedReadsBuildOnlyWhatIsAsked) {
  constexpr uint64_t kFlags = 1000000;
  // The count takes four bytes, FD 0F 42 40, and each flag one, so flags is 1000004 bytes long.
  std::string flags = U(kFlags);
  for (uint64_t i = 0; i < kFlags; ++i) flags += U(1);
  const std::string boolSlice = Def(Slice(65, kBool));
  // {OrganizationFields {Guid, Name, Quota int}, Flags []bool, Any interface}
  const std::string org =
      Def(Struct(65, {{"OrganizationFields", 66}, {"Flags", 67}, {"Any", kInterface}})) +
      Def(Struct(66, {{"Guid", kString}, {"Name", kString}, {"Quota", kInt}})) +
      Def(Slice(67, kBool)) + Def(Slice(68, kBool));
  // Deltas of 1 step through the fields and 0 ends each struct. The interface value is the name
  // "flags", type id 68, a byte length, then the content; the length is flags.size() + 1 because
  // the 0 before the list counts as well.
  const std::string orgValue = I(65) + U(1) + U(1) + Str("org-guid") + U(1) + Str("my-org") + U(1) +
                               I(7) + U(0) + U(1) + flags + U(1) + Str("flags") + I(68) +
                               U(flags.size() + 1) + U(0) + flags + U(0);
  const Shape text{Value::Kind::String, {}};
  const Shape orgShape{
      Value::Kind::Struct,
      {{"OrganizationFields", {Value::Kind::Struct, {{"Guid", text}, {"Name", text}}}}}};
  const Shape header{Value::Kind::Struct, {{"Seq", {Value::Kind::Uint, {}}}, {"Error", text}}};
  struct Case {
    const char* name;
    std::string stream;
    Shape shape;
    std::string want;  // the value described, or the failure
  } cases[] = {
      {"a million flags for a bool", boolSlice + Msg(I(65) + U(0) + flags),
       {Value::Kind::Bool, {}}, "gob: expected bool, received slice"},
      {"a million flags for a struct", boolSlice + Msg(I(65) + U(0) + flags), orgShape,
       "gob: expected struct, received slice"},
      {"a string for a bool", Msg(I(kString) + U(0) + Str("yes")), {Value::Kind::Bool, {}},
       "gob: expected bool, received string"},
      {"flags and an interface beside the fields asked for", org + Msg(orgValue), orgShape,
       "{OrganizationFields:{Guid:\"org-guid\",Name:\"my-org\"}}"},
      {"a field of another type",
       Def(Struct(65, {{"Seq", kString}})) + Msg(I(65) + U(1) + Str("1") + U(0)), header,
       "gob: expected uint, received string for Seq"},
      {"read past", org + Msg(orgValue), Shape{}, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferReader reader(c.stream);
    Decoder decoder(reader);
    // Read directly around the call, so that building the stream and describing the result do not
    // count.
    const size_t before = heapBytes;
    auto value = decoder.Next(c.shape);
    const size_t cost = heapBytes - before;
    EXPECT_EQ(value.ok() ? Describe(*value) : value.error().message, c.want);
    // The 64 KiB allows for fixed costs in the short streams; in the long ones the factor of 4
    // decides.
    EXPECT_LT(cost, 4 * c.stream.size() + 64 * 1024)
        << "heap bytes for a stream of " << c.stream.size();
  }
  // Read whole, the same flags cost a hundred times their message.
  const std::string whole = boolSlice + Msg(I(65) + U(0) + flags);
  BufferReader reader(whole);
  Decoder decoder(reader);
  const size_t before = heapBytes;
  ASSERT_TRUE(decoder.Next().ok());
  // A lower bound, which also proves the counter sees the decoding: with one byte per flag in the
  // message, the tree must cost over 50 bytes a flag.
  EXPECT_GT(heapBytes - before, 50 * whole.size());
}

// A struct type of more fields than any the host sends is refused before
// its fields are read.
TEST(GobDecoder, StructTypesOfBoundedSize) {
  std::vector<FieldType> fields;
  for (uint64_t i = 0; i <= kMaxStructFields; ++i) {
    fields.push_back({"F" + std::to_string(i), kBool});
  }
  // The value is an empty struct, all fields left out, so the type alone decides.
  const std::string stream = Def(Struct(65, fields)) + Msg(I(65) + U(0));
  auto value = DecodeStream(stream);
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error().message, "gob: struct type of 4097 fields, more than 4096");
  // Exactly 4096 fields, the limit itself, is accepted.
  fields.pop_back();
  EXPECT_TRUE(DecodeStream(Def(Struct(65, fields)) + Msg(I(65) + U(0))).ok());
}

}  // namespace
}  // namespace rpc::gob
