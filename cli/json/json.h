// JSON reading and writing with the reference decoder's rules.
//
// Reading: a document is decoded straight into a record (DecodeWhole,
// DecodeFirst); tests hold a second decoder over a tree (testing/tree.h)
// that must give the same outcome.
// A record declares its members once, in a member function
//   void Bind(json::Fields& f) { f.Text("label", Name); f.Record("entity", Entity); ... }
// Matching: exact key first, else a key equal ignoring letter case; unknown
// members are ignored at every level; null leaves text, number, boolean, raw
// and record fields as they were and empties lists; a later duplicate wins unless
// it is null; integers only from JSON integers in range; a wrong-typed value
// fails the decoding after every other field was filled; malformed text fills
// nothing. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"

namespace json {

class Fields;

// A record's Bind function, seen without its type.
using BindFunction = void (*)(void* record, Fields& f);

template <class R>
void BindRecord(void* record, Fields& f) {
  static_cast<R*>(record)->Bind(f);
}

// A list of records, seen without the record type.
struct ListOps {
  void (*clear)(void* list);
  void (*reserve)(void* list, size_t count);  // room for count records
  void* (*append)(void* list);                // appends a fresh record and gives it
  BindFunction bind;                          // of one record
};

template <class R>
inline constexpr ListOps kListOps = {
    [](void* list) { static_cast<std::vector<R>*>(list)->clear(); },
    [](void* list, size_t count) { static_cast<std::vector<R>*>(list)->reserve(count); },
    [](void* list) -> void* { return &static_cast<std::vector<R>*>(list)->emplace_back(); },
    &BindRecord<R>,
};

// The declarations a record makes in its Bind function. Implemented by the
// decoders; records only call it. A record type declares the same fields,
// all members of the record itself, in the same order every time, so a
// decoder may note them once per type as offsets within the record.
class Fields {
 public:
  virtual ~Fields() = default;
  virtual void Text(std::string_view key, std::string& field) = 0;
  virtual void Bool(std::string_view key, bool& field) = 0;
  virtual void Int32(std::string_view key, int32_t& field) = 0;
  virtual void Int64(std::string_view key, int64_t& field) = 0;
  // Any JSON value other than null, kept as compact JSON text (no white
  // space, members in document order, numbers as written, strings with the
  // required escapes only); null leaves the field as it was.
  virtual void Raw(std::string_view key, std::string& field) = 0;

  // A nested record (R has a Bind member).
  template <class R>
  void Record(std::string_view key, R& field) {
    Nested(key, &field, &BindRecord<R>);
  }
  // A list of records (R has a Bind member and is default-constructible).
  template <class R>
  void List(std::string_view key, std::vector<R>& field) {
    Items(key, &field, kListOps<R>);
  }

 protected:
  virtual void Nested(std::string_view key, void* record, BindFunction bind) = 0;
  virtual void Items(std::string_view key, void* list, const ListOps& ops) = 0;
};

// Decoding straight from the text into a record, without a tree: the
// text's syntax is checked first (a malformed text fills nothing), then its
// members are bound as they are read; whole-document reading fails on
// anything but white space after the value, first-value reading ignores it.
// Failures are described in the reference decoder's words ("unexpected end
// of JSON input" for an empty whole document, "EOF" for an empty first
// value); nesting deeper than 10000 arrays and objects is refused. bind
// declares the top-level record's fields.
core::Status Decode(std::string_view text, bool first_value,
                    const std::function<void(Fields&)>& bind);
// The same over a whole std::string: the zero byte after its end lets the
// reader go without checking for the end at each byte.
core::Status Decode(const std::string& text, bool first_value,
                    const std::function<void(Fields&)>& bind);

// Whole-document decoding into a record.
template <class R>
core::Status DecodeWhole(std::string_view text, R& record) {
  return Decode(text, false, [&record](Fields& f) { record.Bind(f); });
}

// First-value decoding into a record.
template <class R>
core::Status DecodeFirst(std::string_view text, R& record) {
  return Decode(text, true, [&record](Fields& f) { record.Bind(f); });
}

// The content of a JSON string (without the quotes) with the writer's
// escapes: short escapes, \u00XX (lower-case hex) for other controls,
// \u003c \u003e \u0026, \u2028 \u2029, and \ufffd for each bad UTF-8 byte.
std::string EscapeString(std::string_view text);

// Only the escapes JSON requires inside a string (quote, backslash, control
// characters); every other byte is kept as it is.
std::string EscapeRequired(std::string_view text);

// Writer for one flat object of text members, in call order, in one of two
// styles: kEncoder, compact with EscapeString's escapes, as an encoder
// writes it ({"a":"x","b":"y"}); kFormatted, a space after each colon and
// comma with only the escapes JSON requires, as a format text would give
// it ({"a": "x", "b": "y"}).
class ObjectWriter {
 public:
  enum class Style { kEncoder, kFormatted };
  explicit ObjectWriter(Style style = Style::kEncoder) : style_(style) {}

  void Text(std::string_view key, std::string_view value);          // always written
  void OptionalText(std::string_view key, std::string_view value);  // left out when empty
  std::string Finish() const;                                       // "{...}"

 private:
  Style style_;
  std::string body_;
};

}  // namespace json
