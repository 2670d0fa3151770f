#include <string>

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

void ObjectWriter::Text(std::string_view key, std::string_view value) {
  if (style_ == Style::kFormatted) {
    if (!body_.empty()) body_ += ", ";
    body_ += '"' + EscapeRequired(key) + "\": \"" + EscapeRequired(value) + '"';
    return;
  }
  if (!body_.empty()) body_.push_back(',');
  body_ += '"' + EscapeString(key) + "\":\"" + EscapeString(value) + '"';
}

void ObjectWriter::OptionalText(std::string_view key, std::string_view value) {
  if (!value.empty()) Text(key, value);
}

std::string ObjectWriter::Finish() const { return "{" + body_ + "}"; }

}  // namespace json
