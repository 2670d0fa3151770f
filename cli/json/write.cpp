#include <string>
#include <vector>

#include "cli/core/utf8.h"
#include "cli/json/json.h"

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends the escape JSON requires for an ASCII byte (quote, backslash,
// control characters); false when the byte needs none.
bool AppendRequiredEscape(std::string& out, unsigned char b) {
  switch (b) {
    case '"':
      out += "\\\"";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    default:
      if (b >= 0x20) return false;
      out += "\\u00";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
      return true;
  }
}

}  // namespace

std::string EscapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80) {
      if (!AppendRequiredEscape(out, b)) {
        if (b == '<' || b == '>' || b == '&') {
          out += "\\u00";
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 0xF]);
        } else {
          out.push_back(static_cast<char>(b));
        }
      }
      text.remove_prefix(1);
      continue;
    }
    const auto [rune, n, bad] = core::utf8::Decode(text);
    if (bad) {
      out += "\\ufffd";
    } else if (rune == 0x2028 || rune == 0x2029) {
      out += rune == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

std::string EscapeRequired(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!AppendRequiredEscape(out, static_cast<unsigned char>(c))) out.push_back(c);
  }
  return out;
}

std::string WriteCompact(const Value& value) {
  // An explicit stack of open containers, so that a deep value does not
  // exhaust the call stack.
  struct Open {
    const Value* container;
    size_t next = 0;
  };
  std::string out;
  std::vector<Open> open;
  const Value* current = &value;
  while (true) {
    if (current != nullptr) {
      switch (current->kind) {
        case Value::Kind::Null:
          out += "null";
          break;
        case Value::Kind::Bool:
          out += current->boolean ? "true" : "false";
          break;
        case Value::Kind::Number:
          out += current->text;
          break;
        case Value::Kind::String:
          out += '"' + EscapeRequired(current->text) + '"';
          break;
        case Value::Kind::Array:
        case Value::Kind::Object:
          out += current->kind == Value::Kind::Array ? '[' : '{';
          open.push_back({current});
          break;
      }
      current = nullptr;
    }
    if (open.empty()) return out;
    Open& top = open.back();
    const bool array = top.container->kind == Value::Kind::Array;
    const size_t count = array ? top.container->items.size() : top.container->members.size();
    if (top.next == count) {
      out += array ? ']' : '}';
      open.pop_back();
      continue;
    }
    if (top.next > 0) out += ',';
    if (array) {
      current = &top.container->items[top.next];
    } else {
      const auto& member = top.container->members[top.next];
      out += '"' + EscapeRequired(member.first) + "\":";
      current = &member.second;
    }
    ++top.next;
  }
}

void ObjectWriter::Text(std::string_view key, std::string_view value) {
  if (!body_.empty()) body_.push_back(',');
  body_ += '"' + EscapeString(key) + "\":\"" + EscapeString(value) + '"';
}

void ObjectWriter::OptionalText(std::string_view key, std::string_view value) {
  if (!value.empty()) Text(key, value);
}

std::string ObjectWriter::Finish() const { return "{" + body_ + "}"; }

}  // namespace json
