// Binding a parsed tree to a record. A record's Bind function is first run
// against a collector that notes its fields; the members of the object are
// then taken in document order, each matched to one field (exact key first,
// else the first field whose key equals it ignoring letter case) and stored.
// Type errors are noted, the first in document order is reported, and
// binding goes on so that every other field is still filled.
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/json/fold.h"
#include "cli/json/read.h"
#include "cli/json/testing/tree.h"

namespace json {
namespace {

struct FieldSlot {
  enum class Kind { Text, Bool, Int32, Int64, Raw, Record, List };
  Kind kind;
  std::string key;
  void* target = nullptr;        // the field
  BindFunction bind = nullptr;   // of a record field
  const ListOps* ops = nullptr;  // of a list field
};

// Notes the fields that a record declares.
class Collector : public Fields {
 public:
  std::vector<FieldSlot> slots;

  void Text(std::string_view key, std::string& field) override {
    slots.push_back({FieldSlot::Kind::Text, std::string(key), &field});
  }
  void Bool(std::string_view key, bool& field) override {
    slots.push_back({FieldSlot::Kind::Bool, std::string(key), &field});
  }
  void Int32(std::string_view key, int32_t& field) override {
    slots.push_back({FieldSlot::Kind::Int32, std::string(key), &field});
  }
  void Int64(std::string_view key, int64_t& field) override {
    slots.push_back({FieldSlot::Kind::Int64, std::string(key), &field});
  }
  void Raw(std::string_view key, std::string& field) override {
    slots.push_back({FieldSlot::Kind::Raw, std::string(key), &field});
  }

 protected:
  void Nested(std::string_view key, void* record, BindFunction bind) override {
    slots.push_back({FieldSlot::Kind::Record, std::string(key), record, bind});
  }
  void Items(std::string_view key, void* list, const ListOps& ops) override {
    slots.push_back({FieldSlot::Kind::List, std::string(key), list, nullptr, &ops});
  }
};

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return "bool";
    case Value::Kind::Number:
      return "number";
    case Value::Kind::String:
      return "string";
    case Value::Kind::Array:
      return "array";
    case Value::Kind::Object:
      return "object";
  }
  return "value";
}

const char* TypeName(FieldSlot::Kind kind) {
  switch (kind) {
    case FieldSlot::Kind::Text:
      return "string";
    case FieldSlot::Kind::Bool:
      return "bool";
    case FieldSlot::Kind::Int32:
      return "int32";
    case FieldSlot::Kind::Int64:
      return "int64";
    case FieldSlot::Kind::Raw:
      return "json";
    case FieldSlot::Kind::Record:
      return "struct";
    case FieldSlot::Kind::List:
      return "[]struct";
  }
  return "value";
}

// A JSON integer (no fraction, exponent or sign other than "-") within T's range.
template <class T>
std::optional<T> ParseInteger(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

class Decoder {
 public:
  std::optional<core::Error> first_error;

  void BindObject(const Value& object, const std::function<void(Fields&)>& bind) {
    Collector collector;
    bind(collector);
    for (const auto& [key, value] : object.members) {
      if (const FieldSlot* slot = Match(collector.slots, key)) Store(*slot, value);
    }
  }

  // A value of the wrong type for what it is bound to.
  void Mismatch(std::string_view value, std::string_view type) {
    if (first_error) return;
    std::string path;
    for (const auto& name : path_) path.append(".").append(name);
    first_error = core::Fail(TypeError(value, path, type));
  }

 private:
  static const FieldSlot* Match(const std::vector<FieldSlot>& slots, std::string_view key) {
    for (const auto& slot : slots) {
      if (slot.key == key) return &slot;
    }
    for (const auto& slot : slots) {
      if (EqualFoldKey(slot.key, key)) return &slot;
    }
    return nullptr;
  }

  void Store(const FieldSlot& slot, const Value& value) {
    path_.push_back(slot.key);
    if (value.kind != Value::Kind::Null) {
      StoreValue(slot, value);
    } else if (slot.kind == FieldSlot::Kind::List) {
      slot.ops->clear(slot.target);  // null empties a list and leaves everything else
    }
    path_.pop_back();
  }

  void StoreValue(const FieldSlot& slot, const Value& value) {
    using K = Value::Kind;
    switch (slot.kind) {
      case FieldSlot::Kind::Text:
        if (value.kind != K::String) break;
        *static_cast<std::string*>(slot.target) = value.text;
        return;
      case FieldSlot::Kind::Bool:
        if (value.kind != K::Bool) break;
        *static_cast<bool*>(slot.target) = value.boolean;
        return;
      case FieldSlot::Kind::Int32:
      case FieldSlot::Kind::Int64:
        if (value.kind != K::Number) break;
        StoreInteger(slot, value.text);
        return;
      case FieldSlot::Kind::Raw:
        *static_cast<std::string*>(slot.target) = WriteCompact(value);
        return;
      case FieldSlot::Kind::Record:
        if (value.kind != K::Object) break;
        BindObject(value, [&slot](Fields& f) { slot.bind(slot.target, f); });
        return;
      case FieldSlot::Kind::List:
        if (value.kind != K::Array) break;
        slot.ops->clear(slot.target);
        for (const Value& item : value.items) {
          void* record = slot.ops->append(slot.target);
          if (item.kind == K::Object) {
            BindObject(item, [&slot, record](Fields& f) { slot.ops->bind(record, f); });
          } else if (item.kind != K::Null) {
            Mismatch(KindName(item.kind), "struct");
          }
        }
        return;
    }
    Mismatch(KindName(value.kind), TypeName(slot.kind));
  }

  void StoreInteger(const FieldSlot& slot, const std::string& text) {
    if (slot.kind == FieldSlot::Kind::Int32) {
      if (const auto n = ParseInteger<int32_t>(text)) {
        *static_cast<int32_t*>(slot.target) = *n;
        return;
      }
    } else if (const auto n = ParseInteger<int64_t>(text)) {
      *static_cast<int64_t*>(slot.target) = *n;
      return;
    }
    Mismatch("number " + text, TypeName(slot.kind));
  }

  std::vector<std::string> path_;  // keys of the fields being filled, outermost first
};

}  // namespace

core::Status Bind(const Value& value, const std::function<void(Fields&)>& bind) {
  Decoder decoder;
  if (value.kind == Value::Kind::Object) {
    decoder.BindObject(value, bind);
  } else if (value.kind != Value::Kind::Null) {
    decoder.Mismatch(KindName(value.kind), "struct");
  }
  if (decoder.first_error) return *decoder.first_error;
  return {};
}

}  // namespace json
