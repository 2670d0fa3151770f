// HTTP header fields in the order they were set, under canonical names
// ("Content-Type"); lookups ignore letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// "content-type" -> "Content-Type"; names with bytes that are not token
// characters are returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

class Header {
 public:
  using Field = std::pair<std::string, std::string>;

  // Replaces every value of the name by this one.
  void Set(std::string_view name, std::string value);
  void Add(std::string_view name, std::string value);
  void Del(std::string_view name);
  // The first value of the name, if any.
  std::optional<std::string> Get(std::string_view name) const;
  const std::vector<Field>& Fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// Whether a byte may be part of a token (a field name, a method, a coding).
bool IsTokenChar(char c);

// Whether a field name is a token and a value holds no control character
// other than tab: what may be written on the wire without changing the message.
bool ValidHeaderFieldName(std::string_view name);
bool ValidHeaderFieldValue(std::string_view value);

}  // namespace http
