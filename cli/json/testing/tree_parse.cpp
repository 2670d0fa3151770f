// Parsing into the tree: RapidJSON's SAX reader (read.h) drives a small
// builder.
#include <string>
#include <utility>
#include <vector>

#include "cli/core/utf8.h"
#include "cli/json/read.h"
#include "cli/json/testing/tree.h"

namespace json {
namespace {

// Builds the tree from RapidJSON's events.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  explicit Builder(const Prepared& prepared) : prepared_(prepared) {}

  Value root;

  bool Null() { return Add(Value()) != nullptr; }
  bool Bool(bool b) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.boolean = b;
    return Add(std::move(v)) != nullptr;
  }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    Value v;
    v.kind = Value::Kind::Number;
    v.text = prepared_.Number(numbers_++, std::string_view(s, n));
    return Add(std::move(v)) != nullptr;
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = core::utf8::Sanitize(std::string_view(s, n));
    return Add(std::move(v)) != nullptr;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    key_ = core::utf8::Sanitize(std::string_view(s, n));
    return true;
  }
  bool StartObject() { return Open(Value::Kind::Object); }
  bool StartArray() { return Open(Value::Kind::Array); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  bool Open(Value::Kind kind) {
    if (open_.size() >= kMaxDepth) return false;
    Value v;
    v.kind = kind;
    Value* added = Add(std::move(v));
    open_.push_back(added);
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  // Places a value in the innermost open array or object, or as the root.
  // Pointers to open containers stay valid: only the innermost one grows.
  Value* Add(Value v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value& parent = *open_.back();
    if (parent.kind == Value::Kind::Array) {
      parent.items.push_back(std::move(v));
      return &parent.items.back();
    }
    parent.members.emplace_back(std::move(key_), std::move(v));
    key_.clear();
    return &parent.members.back().second;
  }

  const Prepared& prepared_;
  std::vector<Value*> open_;
  std::string key_;
  size_t numbers_ = 0;
};

core::Result<Value> Parse(std::string_view text, bool first_only) {
  const Prepared prepared = Prepare(text);
  Builder builder(prepared);
  if (core::Status read = Read(text, prepared, builder, first_only, false); !read.ok()) {
    return read.error();
  }
  return std::move(builder.root);
}

}  // namespace

core::Result<Value> ParseWhole(std::string_view text) { return Parse(text, false); }

core::Result<Value> ParseFirst(std::string_view text) { return Parse(text, true); }

}  // namespace json
