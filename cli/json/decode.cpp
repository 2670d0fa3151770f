// Decoding straight from RapidJSON's events into a record. The text is read
// twice: first only to check its syntax, so that a malformed text fills
// nothing and its syntax error wins over any type error, then to bind. The
// fields of each record type are noted once, from the first record of that
// type met, as offsets within the record; every later record of the type
// (each item of a long list) reuses them. Members that match no field are
// skipped without building anything; strings go from the reader straight
// into their fields, through the UTF-8 repair only when not plain ASCII.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/core/utf8.h"
#include "cli/json/fold.h"
#include "cli/json/json.h"
#include "cli/json/read.h"

namespace json {
namespace {

enum class Kind { Text, Bool, Int32, Int64, Raw, Record, List };

struct Field {
  Kind kind;
  std::string key;
  std::uintptr_t offset;         // of the field within its record
  BindFunction bind = nullptr;   // of a record field's type
  const ListOps* ops = nullptr;  // of a list field
};

// The fields one record type declares, in declaration order.
class Schema {
 public:
  std::vector<Field> fields;

  // Exact key first, else the first field whose key equals it ignoring
  // letter case. The members of a list's records repeat their keys, so the
  // first few keys met are remembered with their outcome.
  const Field* Match(std::string_view key) {
    for (const auto& [seen, field] : seen_) {
      if (seen == key) return field;
    }
    const Field* field = Find(key);
    if (seen_.size() < kRemembered) seen_.emplace_back(std::string(key), field);
    return field;
  }

 private:
  static constexpr size_t kRemembered = 16;

  const Field* Find(std::string_view key) const {
    for (const Field& field : fields) {
      if (field.key == key) return &field;
    }
    for (const Field& field : fields) {
      if (EqualFoldKey(field.key, key)) return &field;
    }
    return nullptr;
  }

  std::vector<std::pair<std::string, const Field*>> seen_;
};

// Notes the fields of one record relative to its address.
class Collector : public Fields {
 public:
  Collector(Schema& schema, const void* base)
      : schema_(schema), base_(reinterpret_cast<std::uintptr_t>(base)) {}

  void Text(std::string_view key, std::string& field) override { Add(Kind::Text, key, &field); }
  void Bool(std::string_view key, bool& field) override { Add(Kind::Bool, key, &field); }
  void Int32(std::string_view key, int32_t& field) override { Add(Kind::Int32, key, &field); }
  void Int64(std::string_view key, int64_t& field) override { Add(Kind::Int64, key, &field); }
  void Raw(std::string_view key, std::string& field) override { Add(Kind::Raw, key, &field); }

 protected:
  void Nested(std::string_view key, void* record, BindFunction bind) override {
    Add(Kind::Record, key, record).bind = bind;
  }
  void Items(std::string_view key, void* list, const ListOps& ops) override {
    Add(Kind::List, key, list).ops = &ops;
  }

 private:
  Field& Add(Kind kind, std::string_view key, const void* field) {
    return schema_.fields.emplace_back(
        Field{kind, std::string(key), reinterpret_cast<std::uintptr_t>(field) - base_});
  }

  Schema& schema_;
  std::uintptr_t base_;
};

const char* TypeName(Kind kind) {
  switch (kind) {
    case Kind::Text:
      return "string";
    case Kind::Bool:
      return "bool";
    case Kind::Int32:
      return "int32";
    case Kind::Int64:
      return "int64";
    case Kind::Raw:
      return "json";
    case Kind::Record:
      return "struct";
    case Kind::List:
      return "[]struct";
  }
  return "value";
}

// A JSON integer (no fraction, exponent or sign other than "-") within T's range.
template <class T>
std::optional<T> ParseInteger(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

bool PlainAscii(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  }
  return true;
}

// Whether UTF-8 text holds an encoded surrogate (ED A0..BF).
bool HasSurrogate(const char* s, size_t n) {
  for (const char* at = s; (at = static_cast<const char*>(std::memchr(at, '\xED', n - (at - s))));
       ++at) {
    if (at + 1 < s + n && (static_cast<unsigned char>(at[1]) & 0xE0) == 0xA0) return true;
  }
  return false;
}

// Arrays of at least this many elements have their length noted by the
// syntax check, so that a list is filled without growing: as each takes at
// least two bytes per element, the notes stay small beside the text.
constexpr size_t kNotedLength = 256;

// Checks the syntax only, with the tree's nesting limit, and notes the
// lengths of long arrays by their order of appearance. Also notes whether
// the text holds what Prepare smooths over and RapidJSON let through: an
// escaped lone low surrogate (it comes out as the bytes ED B0..BF, as an
// unpaired surrogate of the text itself would). A number RapidJSON takes
// as it is needs nothing: the binding sees its text unchanged.
class SyntaxCheck : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SyntaxCheck> {
 public:
  std::map<size_t, size_t> lengths;  // array ordinal -> element count
  bool needs_preparing = false;

  bool Default() { return true; }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    needs_preparing = needs_preparing || HasSurrogate(s, n);
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return String(s, n, copy); }
  bool StartObject() { return ++depth_ <= kMaxDepth; }
  bool StartArray() {
    open_.push_back(arrays_++);
    return ++depth_ <= kMaxDepth;
  }
  bool EndObject(rapidjson::SizeType) { return --depth_, true; }
  bool EndArray(rapidjson::SizeType count) {
    if (count >= kNotedLength) lengths.emplace(open_.back(), count);
    open_.pop_back();
    return --depth_, true;
  }

 private:
  size_t depth_ = 0;
  size_t arrays_ = 0;
  std::vector<size_t> open_;  // ordinals of the arrays open
};

// Binds the events of a well-formed text.
class Binder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Binder> {
 public:
  Binder(const Prepared& prepared, const std::map<size_t, size_t>& lengths,
         const std::function<void(Fields&)>& bind)
      : prepared_(prepared), lengths_(lengths) {
    // The top-level record is met once: its fields are noted with their
    // addresses.
    Collector collector(top_, nullptr);
    bind(collector);
  }

  std::optional<core::Error> first_error;

  bool Null() {
    if (raw_ != nullptr) return RawScalar("null");
    if (skip_ > 0) return true;
    const Place place = Next();
    if (place.where == Where::kField && place.field->kind == Kind::List) {
      place.field->ops->clear(Address(*place.field));  // null empties a list
    } else if (place.where == Where::kItem) {
      AppendItem();
    }
    return true;
  }

  bool Bool(bool b) {
    if (raw_ != nullptr) return RawScalar(b ? "true" : "false");
    if (skip_ > 0) return true;
    const Place place = Next();
    if (place.where == Where::kField && place.field->kind == Kind::Bool) {
      *static_cast<bool*>(Address(*place.field)) = b;
    } else if (place.where == Where::kField && place.field->kind == Kind::Raw) {
      *static_cast<std::string*>(Address(*place.field)) = b ? "true" : "false";
    } else {
      Misplaced(place, "bool");
    }
    return true;
  }

  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view text = prepared_.Number(numbers_++, std::string_view(s, n));
    if (raw_ != nullptr) return RawScalar(text);
    if (skip_ > 0) return true;
    const Place place = Next();
    if (place.where == Where::kField && place.field->kind == Kind::Raw) {
      *static_cast<std::string*>(Address(*place.field)) = text;
      return true;
    }
    if (place.where != Where::kField ||
        (place.field->kind != Kind::Int32 && place.field->kind != Kind::Int64)) {
      Misplaced(place, "number");
      return true;
    }
    void* target = Address(*place.field);
    if (place.field->kind == Kind::Int64) {
      if (const auto v = ParseInteger<int64_t>(text)) {
        *static_cast<int64_t*>(target) = *v;
        return true;
      }
    } else if (const auto v = ParseInteger<int32_t>(text)) {
      *static_cast<int32_t*>(target) = *v;
      return true;
    }
    Mismatch(*place.field, "number " + std::string(text));
    return true;
  }

  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (raw_ != nullptr) return RawScalar(Quoted(s, n));
    if (skip_ > 0) return true;
    const Place place = Next();
    if (place.where == Where::kField && place.field->kind == Kind::Text) {
      auto& target = *static_cast<std::string*>(Address(*place.field));
      if (PlainAscii(s, n)) {
        target.assign(s, n);
      } else {
        target = core::utf8::Sanitize(std::string_view(s, n));
      }
    } else if (place.where == Where::kField && place.field->kind == Kind::Raw) {
      *static_cast<std::string*>(Address(*place.field)) = Quoted(s, n);
    } else {
      Misplaced(place, "string");
    }
    return true;
  }

  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (raw_ != nullptr) {
      RawScalar(Quoted(s, n));
      raw_->push_back(':');
      raw_after_key_ = true;
      return true;
    }
    if (skip_ > 0) return true;
    Frame& frame = frames_.back();
    frame.pending = PlainAscii(s, n)
                        ? frame.schema->Match(std::string_view(s, n))
                        : frame.schema->Match(core::utf8::Sanitize(std::string_view(s, n)));
    return true;
  }

  bool StartObject() {
    if (raw_ != nullptr) return RawOpen('{');
    if (skip_ > 0) return Deeper();
    const Place place = Next();
    if (place.where == Where::kField && place.field->kind == Kind::Raw) {
      return RawStart(*place.field, '{');
    }
    switch (place.where) {
      case Where::kTop:
        frames_.push_back({&top_, 0});
        return true;
      case Where::kField:
        if (place.field->kind == Kind::Record) {
          void* record = Address(*place.field);
          path_.push_back(&place.field->key);
          frames_.push_back(
              {&SchemaOf(place.field->bind, record), Base(record), nullptr, nullptr, true});
          return true;
        }
        Mismatch(*place.field, "object");
        return Deeper();
      case Where::kItem: {
        void* record = AppendItem();
        const BindFunction bind = frames_.back().ops->bind;
        frames_.push_back({&SchemaOf(bind, record), Base(record)});
        return true;
      }
      case Where::kNowhere:
        break;
    }
    return Deeper();
  }

  bool StartArray() {
    const size_t ordinal = arrays_++;
    if (raw_ != nullptr) return RawOpen('[');
    if (skip_ > 0) return Deeper();
    const Place place = Next();
    if (place.where == Where::kField && place.field->kind == Kind::Raw) {
      return RawStart(*place.field, '[');
    }
    if (place.where == Where::kField && place.field->kind == Kind::List) {
      void* list = Address(*place.field);
      place.field->ops->clear(list);
      if (const auto noted = lengths_.find(ordinal); noted != lengths_.end()) {
        place.field->ops->reserve(list, noted->second);
      }
      path_.push_back(&place.field->key);
      frames_.push_back({nullptr, 0, place.field->ops, list, true});
      return true;
    }
    Misplaced(place, "array");
    return Deeper();
  }

  bool EndObject(rapidjson::SizeType) { return raw_ != nullptr ? RawClose('}') : End(); }
  bool EndArray(rapidjson::SizeType) { return raw_ != nullptr ? RawClose(']') : End(); }

 private:
  // An object being bound, or a list being filled.
  struct Frame {
    Schema* schema;                // of the object's record
    std::uintptr_t base;           // the record (0 at the top level: absolute addresses)
    const ListOps* ops = nullptr;  // of the list
    void* list = nullptr;
    bool named = false;              // entered through a field whose key is on path_
    const Field* pending = nullptr;  // field of the member whose value comes next
  };

  enum class Where { kTop, kField, kItem, kNowhere };
  struct Place {
    Where where;
    const Field* field = nullptr;
  };

  // Where the value now starting goes; the pending member is used up.
  Place Next() {
    if (frames_.empty()) return {Where::kTop};
    Frame& frame = frames_.back();
    if (frame.ops != nullptr) return {Where::kItem};
    const Field* field = frame.pending;
    frame.pending = nullptr;
    return field != nullptr ? Place{Where::kField, field} : Place{Where::kNowhere};
  }

  // A value of a kind its place does not take: the top level and list items
  // take objects and null only, fields their own kinds; unknown members
  // take anything.
  void Misplaced(const Place& place, std::string_view kind) {
    switch (place.where) {
      case Where::kTop:
        Mismatch(kind, "struct");
        return;
      case Where::kField:
        Mismatch(*place.field, kind);
        return;
      case Where::kItem:
        AppendItem();
        Mismatch(kind, "struct");
        return;
      case Where::kNowhere:
        return;
    }
  }

  // A string as JSON text with the escapes JSON requires only.
  static std::string Quoted(const char* s, size_t n) {
    const std::string_view text(s, n);
    return '"' + EscapeRequired(PlainAscii(s, n) ? std::string(text) : core::utf8::Sanitize(text)) +
           '"';
  }

  // Writing a raw field's object or array as compact text, event by event.
  bool RawStart(const Field& field, char bracket) {
    raw_ = static_cast<std::string*>(Address(field));
    raw_->assign(1, bracket);
    raw_fresh_.assign(1, true);
    return true;
  }
  // The comma before an element or member, unless it is the first one or
  // the value of the key just written.
  void RawSeparator() {
    if (raw_after_key_) {
      raw_after_key_ = false;
      return;
    }
    if (!raw_fresh_.back()) raw_->push_back(',');
    raw_fresh_.back() = false;
  }
  bool RawScalar(std::string_view text) {
    RawSeparator();
    raw_->append(text);
    return true;
  }
  bool RawOpen(char bracket) {
    RawSeparator();
    raw_->push_back(bracket);
    raw_fresh_.push_back(true);
    return true;
  }
  bool RawClose(char bracket) {
    raw_->push_back(bracket);
    raw_fresh_.pop_back();
    if (raw_fresh_.empty()) raw_ = nullptr;
    return true;
  }

  // Skips the contents of a value whose start was just read.
  bool Deeper() {
    ++skip_;
    return true;
  }

  bool End() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (frames_.back().named) path_.pop_back();
    frames_.pop_back();
    return true;
  }

  static std::uintptr_t Base(const void* record) {
    return reinterpret_cast<std::uintptr_t>(record);
  }
  void* Address(const Field& field) const {
    return reinterpret_cast<void*>(frames_.back().base + field.offset);
  }

  void* AppendItem() {
    const Frame& frame = frames_.back();
    return frame.ops->append(frame.list);
  }

  Schema& SchemaOf(BindFunction bind, void* record) {
    auto [it, added] = schemas_.try_emplace(bind);
    if (added) {
      it->second = std::make_unique<Schema>();
      Collector collector(*it->second, record);
      bind(record, collector);
    }
    return *it->second;
  }

  void Mismatch(const Field& field, std::string_view value) {
    if (first_error) return;
    path_.push_back(&field.key);
    Mismatch(value, TypeName(field.kind));
    path_.pop_back();
  }

  void Mismatch(std::string_view value, std::string_view type) {
    if (first_error) return;
    std::string path;
    for (const std::string* name : path_) path.append(".").append(*name);
    first_error = core::Fail(TypeError(value, path, type));
  }

  const Prepared& prepared_;
  const std::map<size_t, size_t>& lengths_;
  Schema top_;
  std::map<BindFunction, std::unique_ptr<Schema>> schemas_;
  std::vector<Frame> frames_;
  std::vector<const std::string*> path_;  // keys of the fields being filled, outermost first
  size_t skip_ = 0;                       // depth inside a value being skipped
  std::string* raw_ = nullptr;            // the raw field being written, inside its value
  std::vector<bool> raw_fresh_;           // per open container of it: nothing written yet
  bool raw_after_key_ = false;            // a member's key was just written
  size_t numbers_ = 0;
  size_t arrays_ = 0;
};

core::Status DecodeText(std::string_view text, bool terminated, bool first_value,
                        const std::function<void(Fields&)>& bind) {
  // The text as it is first: it rarely holds anything to smooth over, and
  // only then is it prepared and checked again.
  Prepared prepared;
  SyntaxCheck check;
  core::Status checked = Read<false>(text, prepared, check, first_value, terminated);
  if (!checked.ok() || check.needs_preparing) {
    prepared = Prepare(text);
    if (prepared.changed) {
      check = SyntaxCheck();
      checked = Read<false>(text, prepared, check, first_value, terminated);
    }
  }
  if (!checked.ok()) return checked;
  Binder binder(prepared, check.lengths, bind);
  if (core::Status read = Read(text, prepared, binder, first_value, terminated); !read.ok()) {
    return read;
  }
  if (binder.first_error) return *binder.first_error;
  return {};
}

}  // namespace

core::Status Decode(std::string_view text, bool first_value,
                    const std::function<void(Fields&)>& bind) {
  return DecodeText(text, false, first_value, bind);
}

core::Status Decode(const std::string& text, bool first_value,
                    const std::function<void(Fields&)>& bind) {
  return DecodeText(text, true, first_value, bind);
}

}  // namespace json
