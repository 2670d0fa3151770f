/*
 * Gives typed access to a decoded value: each reader checks the kind first and turns a mismatch
 * into an error from Unexpected, which names the wanted and the received kind. StringField builds
 * on FindField and AsString, so a missing field reads as an empty string while a field of another
 * kind is an error. The typed reads return copies, but the pointer from FindField points into the
 * tree it was given and lives no longer than that tree.
 */
#include "cli/rpc/gob_value.h"

#include <utility>

namespace rpc::gob {

namespace {

core::Error Unexpected(std::string_view want, const Value& got) {
  std::string text = "gob: expected ";
  text.append(want).append(", received ").append(KindName(got.kind));
  return core::Fail(std::move(text));
}

}  // namespace

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Bool:
      return "bool";
    case Value::Kind::Int:
      return "int";
    case Value::Kind::Uint:
      return "uint";
    case Value::Kind::Float:
      return "float";
    case Value::Kind::Complex:
      return "complex";
    case Value::Kind::Bytes:
      return "[]byte";
    case Value::Kind::String:
      return "string";
    case Value::Kind::Struct:
      return "struct";
    case Value::Kind::Slice:
      return "slice";
    case Value::Kind::Array:
      return "array";
    case Value::Kind::Map:
      return "map";
    case Value::Kind::Opaque:
      return "interface or encoded value";
  }
  return "unknown";
}

const Value* FindField(const Value& value, std::string_view name) {
  if (value.kind != Value::Kind::Struct) return nullptr;
  // Both lengths are checked because names and items are separate vectors. With duplicate names
  // the first match wins.
  for (size_t i = 0; i < value.names.size() && i < value.items.size(); ++i) {
    if (value.names[i] == name) return &value.items[i];
  }
  return nullptr;
}

core::Result<std::string> AsString(const Value& value) {
  if (value.kind != Value::Kind::String) return Unexpected("string", value);
  return value.text;
}

core::Result<bool> AsBool(const Value& value) {
  if (value.kind != Value::Kind::Bool) return Unexpected("bool", value);
  return value.number != 0;
}

core::Result<std::vector<std::string>> AsStringList(const Value& value) {
  if (value.kind != Value::Kind::Slice && value.kind != Value::Kind::Array) {
    return Unexpected("[]string", value);
  }
  std::vector<std::string> list;
  list.reserve(value.items.size());
  for (const Value& item : value.items) {
    // One element of another kind fails the whole list. The message names the container and not
    // the element: a slice holding an int gives "expected []string, received slice".
    if (item.kind != Value::Kind::String) return Unexpected("[]string", value);
    list.push_back(item.text);
  }
  return list;
}

core::Result<std::string> StringField(const Value& record, std::string_view name) {
  if (record.kind != Value::Kind::Struct) return Unexpected("struct", record);
  const Value* field = FindField(record, name);
  if (field == nullptr) return std::string();
  auto text = AsString(*field);
  if (!text.ok()) return core::Wrap(std::string("field ").append(name), text.error());
  return text;
}

}  // namespace rpc::gob
