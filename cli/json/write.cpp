#include <string>

#include "cli/json/json.h"
#include "cli/json/utf8.h"

namespace json {

std::string EscapeString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80) {
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (b < 0x20 || b == '<' || b == '>' || b == '&') {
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
    char32_t rune;
    bool bad;
    const size_t n = utf8::Decode(text, rune, bad);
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

void ObjectWriter::Text(std::string_view key, std::string_view value) {
  if (!body_.empty()) body_.push_back(',');
  body_ += '"' + EscapeString(key) + "\":\"" + EscapeString(value) + '"';
}

void ObjectWriter::OptionalText(std::string_view key, std::string_view value) {
  if (!value.empty()) Text(key, value);
}

std::string ObjectWriter::Finish() const { return "{" + body_ + "}"; }

}  // namespace json
