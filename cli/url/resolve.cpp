#include <string>

#include "cli/url/escape.h"
#include "cli/url/url.h"

namespace url {
namespace {

// Sets the path from its escaped form, keeping that form when it is not the
// default encoding.
void SetEscapedPath(URL& u, const std::string& escaped) {
  // Left as it was when a "%" lacks its two hex digits.
  auto path = detail::Unescape(escaped, detail::Mode::Path);
  if (!path.ok()) return;
  u.Path = *path;
  u.RawPath = PathEscape(*path) == escaped ? "" : escaped;
}

// Merges a reference path with the base path and removes dot segments.
std::string MergePaths(const std::string& base, const std::string& ref) {
  std::string full;
  if (ref.empty()) {
    full = base;
  } else if (ref[0] != '/') {
    const auto i = base.rfind('/');
    full = (i == std::string::npos ? std::string() : base.substr(0, i + 1)) + ref;
  } else {
    full = ref;
  }
  if (full.empty()) return "";

  std::string dst = "/";
  bool first = true;
  std::string_view remaining = full;
  std::string_view elem;
  bool found = true;
  while (found) {
    const auto slash = remaining.find('/');
    found = slash != std::string_view::npos;
    elem = remaining.substr(0, slash);
    remaining = found ? remaining.substr(slash + 1) : std::string_view();
    if (elem == ".") {
      first = false;
      continue;
    }
    if (elem == "..") {
      // Back to the last "/" after the leading one.
      const auto slash = dst.rfind('/');
      dst.resize(slash == 0 ? 1 : slash);
      first = slash == 0;
    } else {
      if (!first) dst += '/';
      dst.append(elem);
      first = false;
    }
  }
  if (elem == "." || elem == "..") dst += '/';
  if (dst.size() > 1 && dst[1] == '/') dst.erase(0, 1);
  return dst;
}

}  // namespace

URL ResolveReference(const URL& base, const URL& ref) {
  URL out = ref;
  if (ref.Scheme.empty()) out.Scheme = base.Scheme;
  if (!ref.Scheme.empty() || !ref.Host.empty() || ref.User.has_value()) {
    SetEscapedPath(out, MergePaths(ref.EscapedPath(), ""));
    return out;
  }
  if (!ref.Opaque.empty()) {
    out.User.reset();
    out.Host.clear();
    out.Path.clear();
    return out;
  }
  if (ref.Path.empty() && !ref.ForceQuery && ref.RawQuery.empty()) {
    out.RawQuery = base.RawQuery;
    if (ref.Fragment.empty()) {
      out.Fragment = base.Fragment;
      out.RawFragment = base.RawFragment;
    }
  }
  out.Host = base.Host;
  out.User = base.User;
  SetEscapedPath(out, MergePaths(base.EscapedPath(), ref.EscapedPath()));
  return out;
}
}  // namespace url
