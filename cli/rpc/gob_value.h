// A decoded gob value as a tree, and the typed reads the host client makes
// from it. Struct members are kept by name in wire order, so readers look
// fields up by name and never depend on their order or number; a field that
// the stream left out (gob omits zero values) reads as the zero value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"

namespace rpc::gob {

struct Value {
  enum class Kind {
    Bool,
    Int,
    Uint,
    Float,
    Complex,
    Bytes,
    String,
    Struct,
    Slice,
    Array,
    Map,
    Opaque
  };
  Kind kind = Kind::Opaque;
  // Bool (0/1), Int (two's complement), Uint, Float (IEEE bits), Complex (real part bits).
  uint64_t number = 0;
  uint64_t imag = 0;  // Complex: imaginary part bits
  std::string text;   // String and Bytes content
  // Slice and Array elements; Map keys and values alternating; Struct field values.
  std::vector<Value> items;
  std::vector<std::string> names;  // Struct: the name of each field in items
};

// Interface values and values with their own binary form (GobEncoder,
// BinaryMarshaler, TextMarshaler) are read past and kept as Opaque.

// The member of a struct value by name, or nullptr (also for non-structs).
const Value* FindField(const Value& value, std::string_view name);

// Typed reads; a value of another kind fails with a message naming both.
core::Result<std::string> AsString(const Value& value);
core::Result<bool> AsBool(const Value& value);
core::Result<std::vector<std::string>> AsStringList(const Value& value);
// A text field of a struct: "" when the stream left it out.
core::Result<std::string> StringField(const Value& record, std::string_view name);

// The name of a kind as failures show it ("bool", "string", "struct", ...).
std::string_view KindName(Value::Kind kind);

}  // namespace rpc::gob
