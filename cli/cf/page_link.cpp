#include "cli/cf/page_link.h"

#include <utility>

#include "cli/core/quote.h"
#include "cli/url/url.h"

namespace cf {
namespace {

// Exactly one leading "/": a second "/" or a "\" (which browsers and some
// URL readers take for "/") would make the rest a host name.
bool OnePathOnTheHost(std::string_view path) {
  if (!path.starts_with('/')) return false;
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
  return path.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

core::Result<std::string> PagePath(std::string_view link, std::string_view name) {
  const auto refuse = [&] {
    std::string message(name);
    message.push_back(' ');
    message.append(core::Quote(link));
    message.append(" is not a path on the API");
    return core::Fail(std::move(message));
  };
  if (link.find_first_of("\r\n") != std::string_view::npos) return refuse();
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
