// Reading of gob streams: type definitions of every kind (struct, slice,
// array, map and the self-encoding kinds), nested and recursive types,
// interface values (read past), zero-valued fields left out.
//
// A stream is outside input: every length and count is checked against the
// bytes that remain in the current message before anything is read or
// allocated, no read goes past a message, value nesting is bounded, and any
// defect ends the decoding with a message starting with "gob: ". After a
// failure the decoder stays failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"
#include "cli/rpc/gob_types.h"
#include "cli/rpc/gob_value.h"

namespace rpc::gob {

// Where a stream's bytes come from.
class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to n (> 0) bytes into dst; 0 means the stream has ended.
  virtual core::Result<size_t> Read(char* dst, size_t n) = 0;
};

// A stream held in memory.
class BufferReader : public Reader {
 public:
  explicit BufferReader(std::string_view bytes) : bytes_(bytes) {}
  core::Result<size_t> Read(char* dst, size_t n) override;
  size_t remaining() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

struct ShapeField;

// What a caller takes from a value, checked against the value's wire type
// before any of it is built (as Go's decoder checks the wire type against
// the local type): a value of another type fails at once ("gob: expected
// bool, received slice"), and whatever a shape leaves out (struct fields it
// does not name, interface contents) is read past without being built. So
// a reply costs its message and no more, whatever type the host sends.
struct Shape {
  // A basic kind (Bool, Int, Uint, Float, Complex, Bytes, String), Struct,
  // or Opaque: any value, read past and not built.
  Value::Kind kind = Value::Kind::Opaque;
  std::vector<ShapeField> fields;  // Struct: the fields kept
};

struct ShapeField {
  std::string name;
  Shape shape;
};

// Most fields a struct type may define: far beyond any type the host sends,
// and a bound on what a type definition costs to read.
inline constexpr uint64_t kMaxStructFields = 4096;

// Deepest nesting of values (structs, lists, maps, interface contents)
// accepted; far beyond any type the host sends.
inline constexpr int kMaxDepth = 256;
// Largest message accepted.
inline constexpr uint64_t kMaxMessage = uint64_t{1} << 30;

// Reads the values of one stream, in order.
class Decoder {
 public:
  explicit Decoder(Reader& reader);

  // The next value with the type definitions before it. A stream that ends
  // cleanly before the value fails with "EOF" and sets at_eof().
  core::Result<Value> Next();
  // The next value, read as `shape` says (see Shape).
  core::Result<Value> Next(const Shape& shape);
  // The next value, a list of strings, handed to each element by element
  // without building the list: reading it costs the message and no more,
  // however many elements it has. A value of another type fails as
  // AsStringList fails, before any of it is built. After a failure, the
  // elements already handed out are to be dropped.
  core::Status NextStrings(const std::function<void(std::string_view)>& each);
  // The next value, a list of strings, as one text: the strings joined with
  // nothing between them, made in the message's own buffer, so that reading
  // it costs the message and no more.
  core::Result<std::string> NextJoined();
  bool at_eof() const { return at_eof_; }

 private:
  bool Fail(std::string message);
  bool ReceiveMessage(bool eof_allowed);
  uint64_t ReadUint();
  int64_t ReadInt();
  bool ReadLength(size_t& length, std::string_view what);
  TypeId ReadTypeSequence(bool in_interface);
  void ReceiveType(TypeId id);
  bool Check(TypeId id);
  const WireType* Defined(TypeId id) const;
  Value::Kind WireKind(TypeId id) const;
  bool Fits(TypeId id, const Shape& shape, std::string_view field = {});
  core::Result<Value> NextValue(const Shape* shape);
  // A null shape builds the whole value.
  Value ReadTopValue(TypeId id, int depth, const Shape* shape = nullptr);
  bool ReadBasic(TypeId id, Value& value, bool build);
  Value ReadValue(TypeId id, int depth, const Shape* shape);
  Value ReadStruct(const WireType& type, int depth, const Shape* shape);
  Value ReadInterface(int depth);
  void ReadStrings(const WireType& type, const std::function<void(std::string_view)>& each);

  Reader& reader_;
  std::map<TypeId, WireType> types_;
  std::map<TypeId, bool> checked_;
  std::string message_;
  size_t pos_ = 0;
  bool failed_ = false;
  bool at_eof_ = false;
  std::string error_;
};

// Decodes every value of a whole stream held in memory; fails on any
// defect, including a stream that ends inside a message.
core::Result<std::vector<Value>> DecodeStream(std::string_view bytes);

}  // namespace rpc::gob
