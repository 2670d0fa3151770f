/*
 * Renders a decoded value as one line by walking its tree and appending to a single string. Render
 * handles each kind and calls itself for nested items; RenderMap renders the entries separately
 * and sorts them, so maps that differ only in wire order give equal text. Marks such as the u
 * after an unsigned number keep similar kinds apart.
 */
#include "cli/rpc/testing/describe.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace rpc::gob {

namespace {

void AppendHex(std::string& out, uint64_t bits, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Runs from the highest digit down: with two digits the shifts are 4 and 0, so 0x0a gives "0a"
  // with its leading zero.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(bits >> shift) & 0xf];
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    // Escaping the quote and the backslash keeps the end of the text unambiguous. A newline
    // becomes \x0a, so the output stays on one line.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      out += "\\x";
      AppendHex(out, c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Declared ahead because Render and RenderMap call each other.
void Render(std::string& out, const Value& value);

// A map's entries in the order of their rendered texts: "map[K:V,...]".
void RenderMap(std::string& out, const Value& value) {
  std::vector<std::pair<std::string, std::string>> entries;
  // Keys sit at even indexes with their element next to them. The i + 1 bound keeps a last key
  // without an element from reading past the end.
  for (size_t i = 0; i + 1 < value.items.size(); i += 2) {
    std::string key, element;
    Render(key, value.items[i]);
    Render(element, value.items[i + 1]);
    entries.emplace_back(std::move(key), std::move(element));
  }
  // Pairs compare by key text, then element text, so equal keys also get a fixed order. The order
  // is textual: key 10 comes before key 9.
  std::sort(entries.begin(), entries.end());
  out += "map[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    out += entries[i].first;
    out += ':';
    out += entries[i].second;
  }
  out += ']';
}

void Render(std::string& out, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Bool:
      out += value.number != 0 ? "true" : "false";
      return;
    case Value::Kind::Int:
      // The cast brings back the sign: a number with all 64 bits set prints as -1.
      out += std::to_string(static_cast<int64_t>(value.number));
      return;
    case Value::Kind::Uint:
      out += std::to_string(value.number);
      out += 'u';
      return;
    case Value::Kind::Float:
      out += 'f';
      // Raw bits avoid rounding and keep 0.0 apart from -0.0; 1.0 gives f3ff0000000000000.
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
        // An item without a name is still shown, with nothing before its colon.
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
    case Value::Kind::Map:
      RenderMap(out, value);
      return;
    case Value::Kind::Opaque:
      out += "<skipped>";
      return;
  }
}

}  // namespace

std::string Describe(const Value& value) {
  std::string out;
  Render(out, value);
  return out;
}

}  // namespace rpc::gob
