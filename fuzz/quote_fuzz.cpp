// Quoting of outside text in messages, and unquoting of option values
// written in double quotes: the input is any text. A quoted text is one
// line of printable characters in double quotes that unquotes to exactly
// the original bytes; unquoting the raw input must not go wrong either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/core/quote.h"
#include "cli/core/utf8.h"
#include "cli/opts/strconv.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string quoted = core::Quote(text);
  Require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  for (char c : quoted) {
    const auto byte = static_cast<unsigned char>(c);
    Require(byte >= 0x20 && byte != 0x7f);
  }
  Require(core::utf8::Sanitize(quoted) == quoted);
  auto unquoted = opts::Unquote(quoted);
  Require(unquoted.ok() && *unquoted == text);

  auto raw = opts::Unquote(text);
  if (raw.ok()) {
    auto again = opts::Unquote(core::Quote(*raw));
    Require(again.ok() && *again == *raw);
  }
  return 0;
}
