// Host answers as the plugin reads them: the input is one gob stream from
// the host. It is decoded whole, decoded again through a reader that hands
// out the bytes in small pieces (the result must not depend on how the
// transport splits the stream), read pairwise as net/rpc responses the way
// the host client does (header fields by name, then the typed reply), and
// read pairwise once more with each reply taken as a command's output, line
// by line and joined in place: the lines and failures must be those of the
// typed read, however many lines the answer has (the seeds hold answers of
// thousands). Read pairwise a third time as the client reads replies, by
// their shapes: a reply read by its shape must give what the typed read of
// the whole tree gives (for a basic shape, also fail exactly when it fails).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/rpc/gob_decoder.h"
#include "cli/rpc/testing/describe.h"
#include "fuzz/require.h"

namespace {

using rpc::gob::Value;

// Hands out at most `piece` bytes per read.
class PieceReader : public rpc::gob::Reader {
 public:
  PieceReader(std::string_view bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  core::Result<size_t> Read(char* dst, size_t n) override {
    const size_t count = std::min({n, piece_, bytes_.size()});
    if (count > 0) std::memcpy(dst, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }
  size_t remaining() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t piece_;
};

using fuzz::Require;

// Every value of the stream, rendered, or the failure text.
std::vector<std::string> DecodeInPieces(std::string_view bytes, size_t piece, bool& ok) {
  PieceReader reader(bytes, piece);
  rpc::gob::Decoder decoder(reader);
  std::vector<std::string> out;
  ok = true;
  while (reader.remaining() > 0) {
    auto value = decoder.Next();
    if (!value.ok()) {
      ok = false;
      out.push_back(value.error().message);
      return out;
    }
    out.push_back(rpc::gob::Describe(*value));
  }
  return out;
}

// The reads the host client makes of a reply, whatever the call was.
void ReadReply(const Value& reply) {
  (void)rpc::gob::AsString(reply);
  (void)rpc::gob::AsBool(reply);
  (void)rpc::gob::AsStringList(reply);
  for (const char* embedded : {"OrganizationFields", "SpaceFields"}) {
    if (const Value* inner = rpc::gob::FindField(reply, embedded)) {
      (void)rpc::gob::StringField(*inner, "Guid");
      (void)rpc::gob::StringField(*inner, "Name");
    }
  }
}

// A response header as the client checks it: a struct, Seq a uint, Error a text.
void ReadHeader(const Value& header) {
  if (header.kind != Value::Kind::Struct) return;
  if (const Value* seq = rpc::gob::FindField(header, "Seq")) (void)seq->number;
  (void)rpc::gob::StringField(header, "Error");
  (void)rpc::gob::StringField(header, "ServiceMethod");
}

// Each reply read line by line, as a command's output is read, against the
// typed read of the same value in the whole stream (when it decoded).
void ReadAsLines(std::string_view bytes, const std::vector<Value>* whole, bool joined) {
  rpc::gob::BufferReader reader(bytes);
  rpc::gob::Decoder decoder(reader);
  size_t index = 0;
  while (reader.remaining() > 0) {
    if (!decoder.Next().ok()) return;
    if (reader.remaining() == 0) return;
    ++index;
    std::string lines;
    core::Status read;
    if (joined) {
      auto text = decoder.NextJoined();
      if (text.ok()) lines = *text;
      if (!text.ok()) read = text.error();
    } else {
      read = decoder.NextStrings(
          [&lines](std::string_view line) { lines.append(line).push_back('\n'); });
    }
    if (whole != nullptr) {
      Require(index < whole->size());
      auto typed = rpc::gob::AsStringList((*whole)[index]);
      Require(read.ok() == typed.ok());
      if (typed.ok()) {
        std::string want;
        for (const std::string& line : *typed) {
          want.append(line);
          if (!joined) want.push_back('\n');
        }
        Require(lines == want);
      } else {
        Require(read.error().message == typed.error().message);
      }
    }
    if (!read.ok()) return;
    ++index;
  }
}

using Kind = rpc::gob::Value::Kind;
using rpc::gob::Shape;

const Shape kText{Kind::String, {}};
const Shape kFlag{Kind::Bool, {}};
const Shape kHeader{Kind::Struct,
                    {{"ServiceMethod", kText}, {"Seq", {Kind::Uint, {}}}, {"Error", kText}}};
const Shape kOrg{Kind::Struct,
                 {{"OrganizationFields", {Kind::Struct, {{"Guid", kText}, {"Name", kText}}}}}};

// A reply read as the client reads it by each shape, rendered, or "".
std::string Typed(const Value& reply, const Shape& shape, bool& ok) {
  ok = false;
  if (&shape == &kText) {
    auto text = rpc::gob::AsString(reply);
    ok = text.ok();
    return ok ? *text : "";
  }
  if (&shape == &kFlag) {
    auto flag = rpc::gob::AsBool(reply);
    ok = flag.ok();
    return ok && *flag ? "true" : "false";
  }
  if (reply.kind != Kind::Struct) return "";
  const Value* inner = rpc::gob::FindField(reply, "OrganizationFields");
  if (inner == nullptr) {
    ok = true;
    return "|";
  }
  auto guid = rpc::gob::StringField(*inner, "Guid");
  auto name = rpc::gob::StringField(*inner, "Name");
  ok = guid.ok() && name.ok();
  return ok ? *guid + "|" + *name : "";
}

void ReadShaped(std::string_view bytes, const std::vector<Value>& whole) {
  for (const Shape* shape : {&kText, &kFlag, &kOrg}) {
    rpc::gob::BufferReader reader(bytes);
    rpc::gob::Decoder decoder(reader);
    for (size_t index = 0; index + 1 < whole.size(); index += 2) {
      auto header = decoder.Next(kHeader);
      if (!header.ok()) break;
      auto reply = decoder.Next(*shape);
      bool typedOk = false;
      const std::string typed = Typed(whole[index + 1], *shape, typedOk);
      if (reply.ok()) {
        bool shapedOk = false;
        const std::string shaped = Typed(*reply, *shape, shapedOk);
        Require(shapedOk && typedOk && shaped == typed);
      } else if (shape != &kOrg) {
        Require(!typedOk);
      }
      if (!reply.ok()) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  auto whole = rpc::gob::DecodeStream(bytes);
  std::vector<std::string> rendered;
  if (whole.ok()) {
    for (const Value& value : *whole) rendered.push_back(rpc::gob::Describe(value));
    for (size_t i = 0; i + 1 < whole->size(); i += 2) {
      ReadHeader((*whole)[i]);
      ReadReply((*whole)[i + 1]);
    }
    ReadShaped(bytes, *whole);
  }

  for (const bool joined : {false, true})
    ReadAsLines(bytes, whole.ok() ? &*whole : nullptr, joined);

  // The same stream in pieces of 1 and 7 bytes decodes to the same values,
  // and fails exactly when and as the whole stream fails.
  for (size_t piece : {size_t{1}, size_t{7}}) {
    bool ok = false;
    std::vector<std::string> pieces = DecodeInPieces(bytes, piece, ok);
    Require(ok == whole.ok());
    if (ok) Require(pieces == rendered);
    if (!ok) Require(pieces.back() == whole.error().message);
  }
  return 0;
}
