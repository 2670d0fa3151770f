#include "cli/http/redirect.h"

#include <algorithm>
#include <optional>

#include "cli/core/quote.h"

namespace http {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unescapePath(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Sets the path from its escaped form, keeping that form when it is not the
// default encoding.
void setPath(url::URL& u, const std::string& escaped) {
  auto path = unescapePath(escaped);
  if (!path) return;
  u.Path = *path;
  u.RawPath = url::PathEscape(*path) == escaped ? "" : escaped;
}

// Merges a reference path with the base path and removes dot segments.
std::string resolvePath(const std::string& base, const std::string& ref) {
  std::string full;
  if (ref.empty()) {
    full = base;
  } else if (ref[0] != '/') {
    auto i = base.rfind('/');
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
    auto slash = remaining.find('/');
    found = slash != std::string_view::npos;
    elem = remaining.substr(0, slash);
    remaining = found ? remaining.substr(slash + 1) : std::string_view();
    if (elem == ".") {
      first = false;
      continue;
    }
    if (elem == "..") {
      std::string str = dst.substr(1);
      auto index = str.rfind('/');
      dst = "/";
      if (index == std::string::npos) {
        first = true;
      } else {
        dst += str.substr(0, index);
      }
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

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  return s;
}

std::string portOrDefault(const url::URL& u) {
  std::string port = u.Port();
  if (!port.empty()) return port;
  if (u.Scheme == "http") return "80";
  if (u.Scheme == "https") return "443";
  return "";
}

}  // namespace

RedirectPlan RedirectBehavior(std::string_view method, int status) {
  RedirectPlan plan;
  switch (status) {
    case 301:
    case 302:
    case 303:
      plan.follow = true;
      plan.method = (method == "GET" || method == "HEAD") ? std::string(method) : "GET";
      break;
    case 307:
    case 308:
      plan.follow = true;
      plan.method = std::string(method);
      plan.includeBody = true;
      break;
    default:
      break;
  }
  return plan;
}

core::Result<url::URL> ResolveLocation(const url::URL& base, std::string_view location) {
  auto parsed = url::ParseShown(location);
  if (!parsed.ok()) {
    return core::Fail("failed to parse Location header " + core::Quote(url::ShownText(location)) +
                      ": " + parsed.error().message);
  }
  url::URL ref = std::move(parsed).value();
  url::URL out = ref;
  if (ref.Scheme.empty()) out.Scheme = base.Scheme;
  if (!ref.Scheme.empty() || !ref.Host.empty() || ref.User.has_value()) {
    setPath(out, resolvePath(ref.EscapedPath(), ""));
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
  setPath(out, resolvePath(base.EscapedPath(), ref.EscapedPath()));
  return out;
}

bool SameOrigin(const url::URL& a, const url::URL& b) {
  return a.Scheme == b.Scheme && lower(a.Hostname()) == lower(b.Hostname()) &&
         portOrDefault(a) == portOrDefault(b);
}

std::string RefererFor(const url::URL& previous, const url::URL& next) {
  if (previous.Scheme == "https" && next.Scheme == "http") return "";
  url::URL copy = previous;
  copy.User.reset();
  return copy.String();
}

}  // namespace http
