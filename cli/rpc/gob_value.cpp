#include "cli/rpc/gob_value.h"

#include <algorithm>
#include <utility>

namespace rpc::gob {

namespace {

core::Error Unexpected(std::string_view want, const Value& got) {
  std::string text = "gob: expected ";
  text.append(want).append(", received ").append(KindName(got.kind));
  return core::Fail(std::move(text));
}

void AppendHex(std::string& out, uint64_t bits, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(bits >> shift) & 0xf];
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      out += "\\x";
      AppendHex(out, c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void Render(std::string& out, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Bool:
      out += value.number != 0 ? "true" : "false";
      return;
    case Value::Kind::Int:
      out += std::to_string(static_cast<int64_t>(value.number));
      return;
    case Value::Kind::Uint:
      out += std::to_string(value.number);
      out += 'u';
      return;
    case Value::Kind::Float:
      out += 'f';
      AppendHex(out, value.number, 16);
      return;
    case Value::Kind::Complex:
      out += 'c';
      AppendHex(out, value.number, 16);
      out += ',';
      AppendHex(out, value.imag, 16);
      return;
    case Value::Kind::Bytes:
      out += 'b';
      AppendQuoted(out, value.text);
      return;
    case Value::Kind::String:
      AppendQuoted(out, value.text);
      return;
    case Value::Kind::Struct:
      out += '{';
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out += ',';
        out += i < value.names.size() ? value.names[i] : std::string();
        out += ':';
        Render(out, value.items[i]);
      }
      out += '}';
      return;
    case Value::Kind::Slice:
    case Value::Kind::Array:
      out += '[';
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out += ',';
        Render(out, value.items[i]);
      }
      out += ']';
      return;
    case Value::Kind::Map: {
      std::vector<std::pair<std::string, std::string>> entries;
      for (size_t i = 0; i + 1 < value.items.size(); i += 2) {
        std::string key, element;
        Render(key, value.items[i]);
        Render(element, value.items[i + 1]);
        entries.emplace_back(std::move(key), std::move(element));
      }
      std::sort(entries.begin(), entries.end());
      out += "map[";
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        out += entries[i].first;
        out += ':';
        out += entries[i].second;
      }
      out += ']';
      return;
    }
    case Value::Kind::Opaque:
      out += "<skipped>";
      return;
  }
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

std::string Describe(const Value& value) {
  std::string out;
  Render(out, value);
  return out;
}

}  // namespace rpc::gob
