// How messages show URL texts: passwords hidden, long texts cut.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/url/parse.h"
#include "cli/url/url.h"

namespace url {
namespace {

// Longest URL text a message shows whole.
constexpr std::size_t kShownBytes = 2048;

// The password's place in text: [first, last) of what follows the user
// part's first ":", for the authority starting at `from`; empty when none.
std::pair<std::size_t, std::size_t> PasswordAt(std::string_view text, std::size_t from) {
  const std::size_t end = std::min(text.find_first_of("/?#", from), text.size());
  const std::string_view authority = text.substr(from, end - from);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return {0, 0};
  const std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return {0, 0};
  return {from + colon + 1, from + at};
}

// A "%" not followed by two hex digits.
bool BadEscape(std::string_view text) {
  for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    if (i + 2 >= text.size() || !core::ascii::IsHexDigit(text[i + 1]) ||
        !core::ascii::IsHexDigit(text[i + 2]))
      return true;
  }
  return false;
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t slashes = text.find("//"); slashes != std::string_view::npos;
       slashes = text.find("//", slashes + 2)) {
    const auto [first, last] = PasswordAt(text, slashes + 2);
    if (first == last && first == 0) continue;
    out.append(text.substr(done, first - done)).append("***");
    done = last;
    slashes = last - 1;
    if (out.size() > kShownBytes) break;
  }
  if (done < text.size()) out.append(text.substr(done, kShownBytes + 1));
  if (out.size() <= kShownBytes) return out;
  std::size_t cut = kShownBytes;
  // Back to the start of a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  return out + "…";
}

std::string URL::Shown() const { return ShownText(Redacted()); }

core::Result<URL> ParseShown(std::string_view raw) {
  auto parsed = detail::ParseCause(raw);
  if (parsed.ok()) return parsed;
  std::string cause = parsed.error().message;
  // The user part is read before the rest: a bad escape in a password
  // is the one the cause quotes.
  if (parsed.error().kind == core::ErrorKind::kBadEscape) {
    for (std::size_t slashes = raw.find("//"); slashes != std::string_view::npos;
         slashes = raw.find("//", slashes + 2)) {
      const auto [first, last] = PasswordAt(raw, slashes + 2);
      if (BadEscape(raw.substr(first, last - first))) cause = "invalid URL escape in the password";
    }
  }
  return core::Fail(parsed.error().kind, "parse " + core::Quote(ShownText(raw)) + ": " + cause);
}
}  // namespace url
