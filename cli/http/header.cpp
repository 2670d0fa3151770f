#include "cli/http/header.h"

#include <algorithm>

#include "cli/core/ascii.h"

namespace http {
bool IsTokenChar(char c) {
  if (core::ascii::IsDigit(c) || core::ascii::IsLetter(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name);
  if (!ValidHeaderFieldName(name)) return out;
  bool upper = true;
  for (char& c : out) {
    c = upper ? core::ascii::ToUpper(c) : core::ascii::ToLower(c);
    upper = c == '-';
  }
  return out;
}

void Header::Set(std::string_view name, std::string value) {
  Del(name);
  Add(name, std::move(value));
}

void Header::Add(std::string_view name, std::string value) {
  fields_.emplace_back(CanonicalHeaderKey(name), std::move(value));
}

void Header::Del(std::string_view name) {
  std::erase_if(fields_, [name](const Field& f) { return core::ascii::EqualFold(f.first, name); });
}

std::optional<std::string> Header::Get(std::string_view name) const {
  for (const auto& f : fields_) {
    if (core::ascii::EqualFold(f.first, name)) return f.second;
  }
  return std::nullopt;
}

bool ValidHeaderFieldName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(c); });
}

bool ValidHeaderFieldValue(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7f;
  });
}

}  // namespace http
