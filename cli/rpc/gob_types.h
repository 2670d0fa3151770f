// Type descriptions of the gob wire format, shared by encoder and decoder:
// the predefined type ids and the description of a type that a stream
// defines (the "wireType" of the format).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rpc::gob {

using TypeId = int64_t;

// Basic types every stream knows.
inline constexpr TypeId kBool = 1;
inline constexpr TypeId kInt = 2;
inline constexpr TypeId kUint = 3;
inline constexpr TypeId kFloat = 4;
inline constexpr TypeId kBytes = 5;
inline constexpr TypeId kString = 6;
inline constexpr TypeId kComplex = 7;
inline constexpr TypeId kInterface = 8;
// The structs that describe types (also known to every stream).
inline constexpr TypeId kWireType = 16;
inline constexpr TypeId kArrayType = 17;
inline constexpr TypeId kCommonType = 18;
inline constexpr TypeId kSliceType = 19;
inline constexpr TypeId kStructType = 20;
inline constexpr TypeId kFieldType = 21;
inline constexpr TypeId kFieldTypeSlice = 22;
inline constexpr TypeId kMapType = 23;
inline constexpr TypeId kGobEncoderType = 24;
// Ids a stream may define start here.
inline constexpr TypeId kFirstUserId = 65;
// Ids are 32-bit signed numbers on the wire.
inline constexpr TypeId kMaxTypeId = INT32_MAX;

struct FieldType {
  std::string name;
  TypeId id = 0;
};

// One type defined by a stream. The kinds are the fields of the wire
// format's wireType, in its field order.
struct WireType {
  enum class Kind { Array, Slice, Struct, Map, GobEncoder, BinaryMarshaler, TextMarshaler };
  Kind kind = Kind::Struct;
  std::string name;
  TypeId id = 0;
  TypeId elem = 0;                // Array, Slice, Map
  TypeId key = 0;                 // Map
  int64_t len = 0;                // Array
  std::vector<FieldType> fields;  // Struct
};

// The description of a struct type with these fields, in their order.
WireType StructType(TypeId id, std::string name, std::vector<FieldType> fields);

}  // namespace rpc::gob
