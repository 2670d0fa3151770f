// Redirect targets: the input's first line is the URL of the request, the
// rest the Location field that answered it. A failure names the field; a
// target that resolves is rendered, shown and taken by the rules of the next
// hop (origin, Referer, method) without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/http/redirect.h"
#include "cli/url/url.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view base = input.substr(0, newline);
  const std::string_view location =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  auto from = url::Parse(base);
  if (!from.ok()) return 0;
  auto to = http::ResolveLocation(*from, location);
  if (!to.ok()) {
    Require(to.error().message.rfind("failed to parse Location header ", 0) == 0);
    return 0;
  }
  (void)to->String();
  (void)to->Shown();
  const bool same = http::SameOrigin(*from, *to);
  Require(same == http::SameOrigin(*to, *from));
  (void)http::RefererFor(*from, *to);
  for (int status : {301, 302, 303, 307, 308}) http::RedirectBehavior("POST", status);
  return 0;
}
