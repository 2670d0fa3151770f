#include "cli/cf/page_link.h"

#include <algorithm>
#include <utility>

#include "cli/core/quote.h"
#include "cli/url/url.h"

namespace cf {
namespace {

// A control character (a tab, a line break, NUL, DEL, ...): the host's own
// URL reader refuses every one.
bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// Exactly one leading "/": a second "/" or a "\" (which browsers and some
// URL readers take for "/") would make the rest a host name.
bool OnePathOnTheHost(std::string_view path) {
  if (!path.starts_with('/')) return false;
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
  return !HasControl(path);
}

}  // namespace

core::Result<std::string> PagePath(std::string_view link, std::string_view name) {
  const auto refuse = [&] {
    std::string message(name);
    message.push_back(' ');
    message.append(core::Quote(url::ShownText(link)));
    message.append(" is not a path on the API");
    return core::Fail(std::move(message));
  };
  if (HasControl(link)) return refuse();
  if (link.starts_with('/')) {
    if (!OnePathOnTheHost(link)) return refuse();
    return std::string(link);
  }
  auto url = url::Parse(link);
  if (!url.ok() || (url->Scheme != "http" && url->Scheme != "https") || !url->Opaque.empty() ||
      url->OmitHost) {
    return refuse();
  }
  std::string path = url->EscapedPath();
  if (path.empty()) path = "/";
  if (url->ForceQuery || !url->RawQuery.empty()) {
    path.push_back('?');
    path.append(url->RawQuery);
  }
  if (!OnePathOnTheHost(path)) return refuse();
  return path;
}

}  // namespace cf
