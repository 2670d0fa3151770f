// Parsing into the tree: RapidJSON's SAX reader drives a small builder. Two
// things the reference decoder accepts are smoothed over before RapidJSON
// sees the text, each by rewriting bytes in place so that positions stay
// the same: escaped surrogates that do not form a pair (they read as U+FFFD)
// and numbers too large for RapidJSON's own conversion (the builder puts
// their original text back). Refused texts are described by the scanner of
// syntax.h in the reference decoder's words.
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/json/json.h"
#include "cli/json/syntax.h"
#include "cli/json/utf8.h"

namespace json {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of four hex digits at text[i], or -1.
long Hex4(std::string_view text, size_t i) {
  if (i + 4 > text.size()) return -1;
  long v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    if (!IsHex(text[k])) return -1;
    const char c = text[k];
    v = v * 16 + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// Length of the JSON number at text[i] (longest match), 0 if there is none.
size_t NumberLength(std::string_view text, size_t i) {
  const size_t start = i;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return 0;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return 0;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  return i - start;
}

// Whether RapidJSON might refuse a well-formed number as too large: a
// positive exponent of 100 or more, or hundreds of digits.
bool MayOverflow(std::string_view number) {
  if (number.size() >= 300) return true;
  const size_t e = number.find_first_of("eE");
  if (e == std::string_view::npos) return false;
  std::string_view exponent = number.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '-') return false;
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.remove_prefix(1);
  return exponent.size() >= 3;
}

struct Prepared {
  std::string text;  // the rewritten text, if anything changed
  bool changed = false;
  std::map<size_t, std::string> big_numbers;  // number ordinal -> original text
};

Prepared Prepare(std::string_view text) {
  Prepared p;
  const auto rewrite = [&](size_t at, std::string_view bytes) {
    if (!p.changed) {
      p.text.assign(text);
      p.changed = true;
    }
    p.text.replace(at, bytes.size(), bytes);
  };
  bool in_string = false;
  size_t ordinal = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_string) {
      if (c == '"') {
        in_string = false;
        ++i;
      } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
        const long cp = Hex4(text, i + 2);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
          const bool has_low = cp <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
                               text[i + 7] == 'u' && Hex4(text, i + 8) >= 0xDC00 &&
                               Hex4(text, i + 8) <= 0xDFFF;
          if (has_low) {
            i += 12;
            continue;
          }
          rewrite(i + 2, "fffd");
        }
        i += cp >= 0 ? 6 : 2;
      } else {
        i += c == '\\' ? 2 : 1;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      ++i;
    } else if (c == '-' || IsDigit(c)) {
      const size_t n = NumberLength(text, i);
      if (n == 0) {
        ++i;
        continue;
      }
      const std::string_view number = text.substr(i, n);
      if (MayOverflow(number)) {
        p.big_numbers.emplace(ordinal, std::string(number));
        rewrite(i, "0." + std::string(n - 2, '0'));
      }
      ++ordinal;
      i += n;
    } else {
      ++i;
    }
  }
  return p;
}

// Builds the tree from RapidJSON's events.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  explicit Builder(const std::map<size_t, std::string>& big_numbers) : big_numbers_(big_numbers) {}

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
    const auto big = big_numbers_.find(numbers_++);
    v.text = big != big_numbers_.end() ? big->second : std::string(s, n);
    return Add(std::move(v)) != nullptr;
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = utf8::Sanitize(std::string_view(s, n));
    return Add(std::move(v)) != nullptr;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    key_ = utf8::Sanitize(std::string_view(s, n));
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

  const std::map<size_t, std::string>& big_numbers_;
  std::vector<Value*> open_;
  std::string key_;
  size_t numbers_ = 0;
};

core::Result<Value> Parse(std::string_view text, bool first_only) {
  const Prepared prepared = Prepare(text);
  const std::string_view input = prepared.changed ? std::string_view(prepared.text) : text;
  Builder builder(prepared.big_numbers);
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(input.data(), input.size());
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result =
      first_only ? reader.Parse<kFlags | rapidjson::kParseStopWhenDoneFlag>(stream, builder)
                 : reader.Parse<kFlags>(stream, builder);
  // RapidJSON takes a zero byte for the end of the input; the reference
  // decoder refuses it, so a whole document must have been read to the end.
  const bool complete = first_only || stream.Tell() == input.size();
  if (result && complete) return std::move(builder.root);
  std::string message = first_only ? FirstSyntaxError(text) : WholeSyntaxError(text);
  if (message.empty()) message = rapidjson::GetParseError_En(result.Code());
  return core::Fail(std::move(message));
}

}  // namespace

core::Result<Value> ParseWhole(std::string_view text) { return Parse(text, false); }

core::Result<Value> ParseFirst(std::string_view text) { return Parse(text, true); }

}  // namespace json
