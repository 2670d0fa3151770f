#include "cli/rpc/gob_decoder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace rpc::gob {

namespace {

// Messages arrive in pieces of at most this size, so that a claimed length
// costs memory only as its bytes actually come in.
constexpr size_t kChunk = 64 * 1024;

std::string Num(uint64_t n) { return std::to_string(n); }
std::string Num(int64_t n) { return std::to_string(n); }

int64_t IntField(const Value& record, std::string_view name) {
  const Value* field = FindField(record, name);
  if (field == nullptr || field->kind != Value::Kind::Int) return 0;
  return static_cast<int64_t>(field->number);
}

std::string TextField(const Value& record, std::string_view name) {
  const Value* field = FindField(record, name);
  if (field == nullptr || field->kind != Value::Kind::String) return std::string();
  return field->text;
}

uint64_t ReverseBytes(uint64_t x) {
  uint64_t out = 0;
  for (int i = 0; i < 8; ++i) {
    out = (out << 8) | (x & 0xff);
    x >>= 8;
  }
  return out;
}

// Reads a value past without building it.
const Shape kSkip{};

}  // namespace

core::Result<size_t> BufferReader::Read(char* dst, size_t n) {
  size_t count = std::min(n, bytes_.size());
  if (count > 0) std::memcpy(dst, bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

Decoder::Decoder(Reader& reader) : reader_(reader) {
  // The descriptions of types are themselves gob structs with fixed ids.
  types_[kWireType] = StructType(kWireType, "wireType",
                                 {{"ArrayT", kArrayType},
                                  {"SliceT", kSliceType},
                                  {"StructT", kStructType},
                                  {"MapT", kMapType},
                                  {"GobEncoderT", kGobEncoderType},
                                  {"BinaryMarshalerT", kGobEncoderType},
                                  {"TextMarshalerT", kGobEncoderType}});
  types_[kArrayType] = StructType(kArrayType, "arrayType",
                                  {{"CommonType", kCommonType}, {"Elem", kInt}, {"Len", kInt}});
  types_[kCommonType] = StructType(kCommonType, "CommonType", {{"Name", kString}, {"Id", kInt}});
  types_[kSliceType] =
      StructType(kSliceType, "sliceType", {{"CommonType", kCommonType}, {"Elem", kInt}});
  types_[kStructType] = StructType(kStructType, "structType",
                                   {{"CommonType", kCommonType}, {"Field", kFieldTypeSlice}});
  types_[kFieldType] = StructType(kFieldType, "fieldType", {{"Name", kString}, {"Id", kInt}});
  WireType field_list;
  field_list.kind = WireType::Kind::Slice;
  field_list.id = kFieldTypeSlice;
  field_list.elem = kFieldType;
  types_[kFieldTypeSlice] = field_list;
  types_[kMapType] =
      StructType(kMapType, "mapType", {{"CommonType", kCommonType}, {"Key", kInt}, {"Elem", kInt}});
  types_[kGobEncoderType] =
      StructType(kGobEncoderType, "gobEncoderType", {{"CommonType", kCommonType}});
}

bool Decoder::Fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = "gob: " + std::move(message);
  }
  return false;
}

// Reads the next length-prefixed message into message_. A stream that ends
// before the first byte is a clean end when eof_allowed.
bool Decoder::ReceiveMessage(bool eof_allowed) {
  if (failed_) return false;
  auto read_full = [this](char* dst, size_t n) -> bool {
    size_t got = 0;
    while (got < n) {
      auto r = reader_.Read(dst + got, n - got);
      if (!r.ok()) return Fail(r.error().message);
      if (*r == 0) return Fail("unexpected EOF");
      got += *r;
    }
    return true;
  };
  char first = 0;
  auto r = reader_.Read(&first, 1);
  if (!r.ok()) return Fail(r.error().message);
  if (*r == 0) {
    if (!eof_allowed) return Fail("unexpected EOF");
    failed_ = true;
    at_eof_ = true;
    error_ = "EOF";
    return false;
  }
  uint64_t length = static_cast<unsigned char>(first);
  if (length > 0x7f) {
    size_t n = 256 - length;
    if (n > 8) return Fail("invalid message length");
    char bytes[8];
    if (!read_full(bytes, n)) return false;
    length = 0;
    for (size_t i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[i]);
  }
  if (length == 0) return Fail("empty message");
  if (length > kMaxMessage) return Fail("message of " + Num(length) + " bytes is too large");
  message_.clear();
  pos_ = 0;
  while (message_.size() < length) {
    size_t old = message_.size();
    size_t want = std::min<uint64_t>(length - old, kChunk);
    message_.resize(old + want);
    auto got = reader_.Read(message_.data() + old, want);
    if (!got.ok()) return Fail(got.error().message);
    if (*got == 0)
      return Fail("unexpected EOF: message ends after " + Num(uint64_t{old}) + " of " +
                  Num(length) + " bytes");
    message_.resize(old + *got);
  }
  return true;
}

uint64_t Decoder::ReadUint() {
  if (failed_) return 0;
  if (pos_ >= message_.size()) {
    Fail("unexpected end of message");
    return 0;
  }
  unsigned char b = static_cast<unsigned char>(message_[pos_++]);
  if (b <= 0x7f) return b;
  size_t n = 256 - b;
  if (n > 8) {
    Fail("invalid unsigned integer");
    return 0;
  }
  if (message_.size() - pos_ < n) {
    Fail("unexpected end of message");
    return 0;
  }
  uint64_t x = 0;
  for (size_t i = 0; i < n; ++i) x = (x << 8) | static_cast<unsigned char>(message_[pos_++]);
  return x;
}

int64_t Decoder::ReadInt() {
  uint64_t x = ReadUint();
  if (x & 1) return ~static_cast<int64_t>(x >> 1);
  return static_cast<int64_t>(x >> 1);
}

bool Decoder::ReadLength(size_t& length, std::string_view what) {
  uint64_t n = ReadUint();
  if (failed_) return false;
  size_t left = message_.size() - pos_;
  if (n > left) {
    return Fail(std::string(what) + " length " + Num(n) + " exceeds the " + Num(uint64_t{left}) +
                " bytes left in the message");
  }
  length = static_cast<size_t>(n);
  return true;
}

// Reads type definitions up to the id of the value that follows them. Inside
// an interface value the definitions follow the type name in the same
// message, and the value may continue in the next message.
TypeId Decoder::ReadTypeSequence(bool in_interface) {
  bool first = true;
  while (!failed_) {
    if (pos_ >= message_.size() && !ReceiveMessage(first && !in_interface)) return -1;
    TypeId id = ReadInt();
    if (failed_) return -1;
    if (id >= 0) return id;
    if (id < -kMaxTypeId) {
      Fail("invalid type id " + Num(id));
      return -1;
    }
    ReceiveType(-id);
    if (failed_) return -1;
    if (pos_ < message_.size()) {
      if (!in_interface) {
        Fail("extra data after the definition of type id " + Num(-id));
        return -1;
      }
      ReadUint();  // the byte count of the value that follows
    }
    first = false;
  }
  return -1;
}

void Decoder::ReceiveType(TypeId id) {
  if (id < kFirstUserId) {
    Fail("definition of reserved type id " + Num(id));
    return;
  }
  if (types_.count(id) != 0) {
    Fail("duplicate definition of type id " + Num(id));
    return;
  }
  Value wire = ReadStruct(types_.at(kWireType), 0, nullptr);
  if (failed_) return;
  static constexpr const char* kKinds[] = {
      "ArrayT", "SliceT", "StructT", "MapT", "GobEncoderT", "BinaryMarshalerT", "TextMarshalerT"};
  WireType type;
  const Value* body = nullptr;
  int kinds = 0;
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    if (const Value* found = FindField(wire, kKinds[i])) {
      ++kinds;
      body = found;
      type.kind = static_cast<WireType::Kind>(i);
    }
  }
  if (kinds != 1) {
    Fail("definition of type id " + Num(id) + (kinds == 0 ? " has no kind" : " has several kinds"));
    return;
  }
  if (const Value* common = FindField(*body, "CommonType")) {
    type.name = TextField(*common, "Name");
    type.id = IntField(*common, "Id");
  }
  if (type.id != 0 && type.id != id) {
    Fail("definition of type id " + Num(id) + " names itself " + Num(type.id));
    return;
  }
  type.id = id;
  switch (type.kind) {
    case WireType::Kind::Array:
      type.elem = IntField(*body, "Elem");
      type.len = IntField(*body, "Len");
      break;
    case WireType::Kind::Slice:
      type.elem = IntField(*body, "Elem");
      break;
    case WireType::Kind::Map:
      type.key = IntField(*body, "Key");
      type.elem = IntField(*body, "Elem");
      break;
    case WireType::Kind::Struct:
      if (const Value* fields = FindField(*body, "Field")) {
        type.fields.reserve(fields->items.size());
        for (const Value& field : fields->items) {
          type.fields.push_back({TextField(field, "Name"), IntField(field, "Id")});
        }
      }
      break;
    default:
      break;
  }
  types_.emplace(id, std::move(type));
}

const WireType* Decoder::Defined(TypeId id) const {
  auto found = types_.find(id);
  return found == types_.end() ? nullptr : &found->second;
}

// Checks that every type reachable from id is defined and sound. Definitions
// may refer to types defined after them, so this happens when a value of the
// type arrives.
bool Decoder::Check(TypeId id) {
  if (failed_) return false;
  std::vector<TypeId> pending{id};
  std::set<TypeId> seen;
  while (!pending.empty()) {
    TypeId next = pending.back();
    pending.pop_back();
    if ((next >= kBool && next <= kInterface) || checked_.count(next) != 0 ||
        !seen.insert(next).second) {
      continue;
    }
    const WireType* type = Defined(next);
    if (type == nullptr) return Fail("undefined type id " + Num(next));
    switch (type->kind) {
      case WireType::Kind::Array:
        if (type->len < 0) return Fail("array type id " + Num(next) + " has a negative length");
        pending.push_back(type->elem);
        break;
      case WireType::Kind::Slice:
        pending.push_back(type->elem);
        break;
      case WireType::Kind::Map:
        pending.push_back(type->key);
        pending.push_back(type->elem);
        break;
      case WireType::Kind::Struct:
        for (const FieldType& field : type->fields) {
          if (field.name.empty()) {
            return Fail("struct type id " + Num(next) + " has a field without a name");
          }
          pending.push_back(field.id);
        }
        break;
      default:
        break;
    }
  }
  for (TypeId t : seen) checked_[t] = true;
  return true;
}

// A value as sent on its own: a struct as its fields, any other type as a
// single field (a zero delta, then the value).
Value Decoder::ReadTopValue(TypeId id, int depth, const Shape* shape) {
  if (!Check(id)) return {};
  if (shape != nullptr && !Fits(id, *shape)) return {};
  const WireType* type = Defined(id);
  if (type != nullptr && type->kind == WireType::Kind::Struct) {
    return ReadStruct(*type, depth, shape);
  }
  if (ReadUint() != 0) Fail("non-zero field delta before a single value");
  if (failed_) return {};
  return ReadValue(id, depth, shape);
}

// The kind of value a type id stands for (Opaque for interfaces and values
// with their own encoding).
Value::Kind Decoder::WireKind(TypeId id) const {
  switch (id) {
    case kBool:
      return Value::Kind::Bool;
    case kInt:
      return Value::Kind::Int;
    case kUint:
      return Value::Kind::Uint;
    case kFloat:
      return Value::Kind::Float;
    case kComplex:
      return Value::Kind::Complex;
    case kBytes:
      return Value::Kind::Bytes;
    case kString:
      return Value::Kind::String;
    default:
      break;
  }
  const WireType* type = Defined(id);
  if (type == nullptr) return Value::Kind::Opaque;
  switch (type->kind) {
    case WireType::Kind::Struct:
      return Value::Kind::Struct;
    case WireType::Kind::Slice:
      return Value::Kind::Slice;
    case WireType::Kind::Array:
      return Value::Kind::Array;
    case WireType::Kind::Map:
      return Value::Kind::Map;
    default:
      return Value::Kind::Opaque;
  }
}

// Whether a value of type id may be read as shape says; fails when not,
// naming the field when it is a struct's.
bool Decoder::Fits(TypeId id, const Shape& shape, std::string_view field) {
  if (failed_) return false;
  if (shape.kind == Value::Kind::Opaque) return true;
  const Value::Kind wire = WireKind(id);
  if (wire == shape.kind) return true;
  std::string message = "expected " + std::string(KindName(shape.kind)) + ", received " +
                        std::string(KindName(wire));
  if (!field.empty()) message.append(" for ").append(field);
  return Fail(std::move(message));
}

// A value of a predefined type other than interface; false for any other id.
bool Decoder::ReadBasic(TypeId id, Value& value, bool build) {
  size_t length = 0;
  switch (id) {
    case kBool:
      value.kind = Value::Kind::Bool;
      value.number = ReadUint() != 0 ? 1 : 0;
      return true;
    case kInt:
      value.kind = Value::Kind::Int;
      value.number = static_cast<uint64_t>(ReadInt());
      return true;
    case kUint:
      value.kind = Value::Kind::Uint;
      value.number = ReadUint();
      return true;
    case kFloat:
      value.kind = Value::Kind::Float;
      value.number = ReverseBytes(ReadUint());
      return true;
    case kComplex:
      value.kind = Value::Kind::Complex;
      value.number = ReverseBytes(ReadUint());
      value.imag = ReverseBytes(ReadUint());
      return true;
    case kBytes:
    case kString:
      value.kind = id == kString ? Value::Kind::String : Value::Kind::Bytes;
      if (!ReadLength(length, "string")) return true;
      if (build) value.text.assign(message_, pos_, length);
      pos_ += length;
      return true;
    default:
      return false;
  }
}

// A shape of Opaque reads past the value; a null one builds it whole. A
// struct shape applies to struct values; the basic shapes to basic values
// (Fits has checked which).
Value Decoder::ReadValue(TypeId id, int depth, const Shape* shape) {
  const bool build = shape == nullptr;
  Value value;
  if (failed_) return value;
  if (depth > kMaxDepth) {
    Fail("values nested deeper than " + Num(int64_t{kMaxDepth}) + " levels");
    return value;
  }
  if (ReadBasic(id, value, build || shape->kind != Value::Kind::Opaque)) return value;
  if (id == kInterface) return ReadInterface(depth);
  size_t length = 0;
  const WireType* type = Defined(id);
  if (type == nullptr) {
    Fail("undefined type id " + Num(id));
    return value;
  }
  // Elements are built only when the whole value is; a shape other than
  // a struct's or a basic one (Opaque) reads them past.
  const Shape* items = build ? nullptr : &kSkip;
  auto read_items = [&](uint64_t count, std::initializer_list<TypeId> ids, std::string_view what) {
    if (id == kFieldTypeSlice && count > kMaxStructFields) {
      Fail("struct type of " + Num(count) + " fields, more than " + Num(kMaxStructFields));
      return;
    }
    if (build) value.items.reserve(std::min<uint64_t>(count * ids.size(), message_.size() - pos_));
    for (uint64_t i = 0; i < count && !failed_; ++i) {
      for (TypeId item : ids) {
        if (pos_ >= message_.size()) {
          Fail(std::string(what) + " of " + Num(count) + " elements exceeds the message");
          return;
        }
        Value element = ReadValue(item, depth + 1, items);
        if (build) value.items.push_back(std::move(element));
        if (failed_) return;
      }
    }
  };
  switch (type->kind) {
    case WireType::Kind::Struct:
      return ReadStruct(*type, depth, shape);
    case WireType::Kind::Slice:
      value.kind = Value::Kind::Slice;
      read_items(ReadUint(), {type->elem}, "slice");
      return value;
    case WireType::Kind::Array: {
      value.kind = Value::Kind::Array;
      uint64_t count = ReadUint();
      if (!failed_ && count != static_cast<uint64_t>(type->len)) {
        Fail("array of " + Num(count) + " elements for a type of length " + Num(type->len));
        return value;
      }
      read_items(count, {type->elem}, "array");
      return value;
    }
    case WireType::Kind::Map:
      value.kind = Value::Kind::Map;
      read_items(ReadUint(), {type->key, type->elem}, "map");
      return value;
    default:
      // Values with their own encoding travel as a byte string.
      if (ReadLength(length, "encoded value")) pos_ += length;
      return value;
  }
}

Value Decoder::ReadStruct(const WireType& type, int depth, const Shape* shape) {
  const bool build = shape == nullptr || shape->kind == Value::Kind::Struct;
  Value value;
  value.kind = Value::Kind::Struct;
  if (depth > kMaxDepth) {
    Fail("values nested deeper than " + Num(int64_t{kMaxDepth}) + " levels");
    return value;
  }
  uint64_t field = 0;  // number of the last field read, plus one
  while (!failed_) {
    if (pos_ >= message_.size()) {
      Fail("struct " + type.name + " ends without its terminator");
      break;
    }
    uint64_t delta = ReadUint();
    if (failed_ || delta == 0) break;
    if (delta > type.fields.size() - field) {
      Fail("field number out of range in struct " + type.name);
      break;
    }
    field += delta;
    const FieldType& member = type.fields[field - 1];
    // The shape of the member: the struct shape's field of its name, else
    // read past; the whole value when there is no shape.
    const Shape* kept = shape == nullptr ? nullptr : &kSkip;
    if (shape != nullptr && shape->kind == Value::Kind::Struct) {
      for (const ShapeField& f : shape->fields) {
        if (f.name == member.name) kept = &f.shape;
      }
      if (kept != &kSkip && !Fits(member.id, *kept, member.name)) break;
    }
    Value item = ReadValue(member.id, depth + 1, kept);
    if (build && kept != &kSkip) {
      value.names.push_back(member.name);
      value.items.push_back(std::move(item));
    }
  }
  return value;
}

// An interface value: the concrete type's name (empty for nil), its type
// definitions if new, its id, a byte count and the value. The value is read
// in full, since it may define types the rest of the stream uses.
Value Decoder::ReadInterface(int depth) {
  Value value;
  size_t length = 0;
  if (!ReadLength(length, "interface type name") || length == 0) return value;
  pos_ += length;
  TypeId id = ReadTypeSequence(true);
  if (failed_) return value;
  ReadUint();
  if (failed_) return value;
  ReadTopValue(id, depth + 1, &kSkip);
  return value;
}

core::Result<Value> Decoder::Next() { return NextValue(nullptr); }

core::Result<Value> Decoder::Next(const Shape& shape) { return NextValue(&shape); }

core::Result<Value> Decoder::NextValue(const Shape* shape) {
  if (!failed_) {
    TypeId id = ReadTypeSequence(false);
    if (!failed_) {
      Value value = ReadTopValue(id, 0, shape);
      if (!failed_ && pos_ != message_.size()) Fail("extra data after a value");
      if (!failed_) return value;
    }
  }
  return core::Fail(error_);
}

// A top-level []string: a zero delta, the count, then each string; the
// checks and failures are those of ReadTopValue for the same value.
void Decoder::ReadStrings(const WireType& type,
                          const std::function<void(std::string_view)>& each) {
  if (ReadUint() != 0) Fail("non-zero field delta before a single value");
  const uint64_t count = ReadUint();
  if (!failed_ && type.kind == WireType::Kind::Array && count != static_cast<uint64_t>(type.len)) {
    Fail("array of " + Num(count) + " elements for a type of length " + Num(type.len));
    return;
  }
  for (uint64_t i = 0; i < count && !failed_; ++i) {
    if (pos_ >= message_.size()) {
      Fail("slice of " + Num(count) + " elements exceeds the message");
      return;
    }
    size_t length = 0;
    if (!ReadLength(length, "string")) return;
    each(std::string_view(message_).substr(pos_, length));
    pos_ += length;
  }
}

core::Status Decoder::NextStrings(const std::function<void(std::string_view)>& each) {
  if (!failed_) {
    const TypeId id = ReadTypeSequence(false);
    if (!failed_ && Check(id)) {
      const WireType* type = Defined(id);
      const bool list =
          type != nullptr && type->elem == kString &&
          (type->kind == WireType::Kind::Slice || type->kind == WireType::Kind::Array);
      if (list) {
        ReadStrings(*type, each);
        if (!failed_ && pos_ != message_.size()) Fail("extra data after a value");
        if (!failed_) return {};
      } else {
        // Any other type fails as the typed read fails, before it is read.
        Fail("expected []string, received " + std::string(KindName(WireKind(id))));
      }
    }
  }
  return core::Fail(error_);
}

core::Result<std::string> Decoder::NextJoined() {
  // Each string moves down over the bytes already read, within the buffer.
  size_t joined = 0;
  auto read = NextStrings([this, &joined](std::string_view text) {
    std::memmove(message_.data() + joined, text.data(), text.size());
    joined += text.size();
  });
  if (!read.ok()) return read.error();
  std::string text = std::move(message_);
  text.resize(joined);
  message_.clear();
  pos_ = 0;
  return text;
}

core::Result<std::vector<Value>> DecodeStream(std::string_view bytes) {
  BufferReader reader(bytes);
  Decoder decoder(reader);
  std::vector<Value> values;
  while (reader.remaining() > 0) {
    auto value = decoder.Next();
    if (!value.ok()) return value.error();
    values.push_back(std::move(value).value());
  }
  return values;
}

}  // namespace rpc::gob
