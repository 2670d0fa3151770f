// A second JSON decoder for tests and fuzzing: a tree that keeps members in
// document order (duplicates included) and each number's text, bound to a
// record with the same rules and messages as json::Decode, so the two can be
// checked against each other; and a compact writer for the tree. The plugin
// does not link it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/core/result.h"
#include "cli/json/json.h"

namespace json {

// One parsed JSON value.
struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // number text as written, or string content (bad UTF-8 bytes as U+FFFD)
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  Value() = default;
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Takes nested values apart one by one, so that a deep tree does not
  // exhaust the stack.
  ~Value();
};

// Exactly one value with only white space around it; empty input fails with
// "unexpected end of JSON input". Failures are described in the reference
// decoder's words; nesting deeper than 10000 arrays and objects is refused.
core::Result<Value> ParseWhole(std::string_view text);
// The first value; whatever follows is ignored; empty input fails with "EOF".
core::Result<Value> ParseFirst(std::string_view text);

// Binds a parsed value to a record; a null value fills nothing.
core::Status Bind(const Value& value, const std::function<void(Fields&)>& bind);

// The value as compact JSON text: no white space, members in document order
// (duplicates kept), numbers as written, strings with the escapes JSON
// requires only. Decoding the text again gives the same value.
std::string WriteCompact(const Value& value);

}  // namespace json
