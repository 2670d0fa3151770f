#include "cli/cf/page_key.h"

#include <algorithm>
#include <vector>

#include "cli/core/ascii.h"

namespace cf {
namespace {

bool unreserved(char c) {
  return core::ascii::IsLetter(c) || core::ascii::IsDigit(c) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// One spelling per character: "%5F" as "_", "%2f" as "%2F".
std::string canonicalEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && core::ascii::IsHexDigit(text[i + 1]) &&
        core::ascii::IsHexDigit(text[i + 2])) {
      const char c = static_cast<char>(core::ascii::HexValue(text[i + 1]) * 16 +
                                       core::ascii::HexValue(text[i + 2]));
      if (unreserved(c)) {
        out.push_back(c);
      } else {
        out.push_back('%');
        out.push_back(core::ascii::ToUpper(text[i + 1]));
        out.push_back(core::ascii::ToUpper(text[i + 2]));
      }
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The path with its "." and ".." segments resolved (RFC 3986, 5.2.4).
std::string withoutDotSegments(std::string_view path) {
  if (!path.starts_with('/')) return std::string(path);
  std::vector<std::string_view> segments;
  size_t start = 1;  // past the leading "/"
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash - start);
    const bool last = slash == std::string_view::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (std::string_view segment : segments) out.append("/").append(segment);
  return out.empty() ? "/" : out;
}

}  // namespace

std::string PageKey(std::string_view path) {
  path = path.substr(0, path.find('#'));
  const size_t question = path.find('?');
  std::string key = withoutDotSegments(canonicalEscapes(path.substr(0, question)));
  if (question == std::string_view::npos) return key;
  std::vector<std::string> parameters;
  std::string_view query = path.substr(question + 1);
  for (;;) {
    const size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (!parameter.empty()) parameters.push_back(canonicalEscapes(parameter));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  const auto name = [](const std::string& p) { return std::string_view(p).substr(0, p.find('=')); };
  std::stable_sort(
      parameters.begin(), parameters.end(),
      [&name](const std::string& a, const std::string& b) { return name(a) < name(b); });
  char separator = '?';
  for (const std::string& parameter : parameters) {
    key.push_back(separator);
    key.append(parameter);
    separator = '&';
  }
  return key;
}

}  // namespace cf
