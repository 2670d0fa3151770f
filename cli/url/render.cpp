/*
 * Turns a URL back into text and splits its host for callers. The written forms kept by the parser
 * are reused only while they still match the decoded fields, so changing Path or Fragment takes
 * effect without clearing the raw field.
 */
#include <string>

#include "cli/url/escape.h"
#include "cli/url/port.h"
#include "cli/url/url.h"

namespace url {
namespace {

using detail::Mode;

std::string UserString(const Userinfo& user) {
  std::string s = detail::Escape(user.username, Mode::UserPassword);
  if (user.has_password) s += ":" + detail::Escape(user.password, Mode::UserPassword);
  return s;
}

// The raw form is used only if it is valid and decodes to the current fragment; otherwise the
// fragment is encoded anew.
std::string EscapedFragment(const URL& u) {
  if (!u.RawFragment.empty() && detail::ValidEncoded(u.RawFragment, Mode::Fragment)) {
    const auto f = detail::Unescape(u.RawFragment, Mode::Fragment);
    if (f.ok() && *f == u.Fragment) return u.RawFragment;
  }
  return detail::Escape(u.Fragment, Mode::Fragment);
}

// Host and port of "host:port", the brackets of an IPv6 address removed.
std::pair<std::string, std::string> SplitHostPort(std::string_view host_port) {
  std::string_view host = host_port;
  std::string_view port;
  const size_t colon = host.rfind(':');
  // The last colon counts only if nothing but digits follow. In "[::1]" the rest is ":1]", so no
  // port is split off and the host becomes "::1".
  if (colon != std::string_view::npos && detail::ValidOptionalPort(host.substr(colon))) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return {std::string(host), std::string(port)};
}

}  // namespace

std::string URL::EscapedPath() const {
  // Both tests are needed: one rejects characters a path cannot hold, the other a RawPath left
  // over from an earlier Path.
  if (!RawPath.empty() && detail::ValidEncoded(RawPath, Mode::Path)) {
    const auto p = detail::Unescape(RawPath, Mode::Path);
    if (p.ok() && *p == Path) return RawPath;
  }
  if (Path == "*") return "*";
  return detail::Escape(Path, Mode::Path);
}

std::string URL::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (!Opaque.empty()) {
    out += Opaque;
  } else {
    if ((!Scheme.empty() || !Host.empty() || User) && !(OmitHost && Host.empty() && !User)) {
      if (!Host.empty() || !Path.empty() || User) out += "//";
      if (User) out += UserString(*User) + "@";
      if (!Host.empty()) out += detail::Escape(Host, Mode::Host);
    }
    const std::string path = EscapedPath();
    // Without this slash, host "h" and path "a" would run together as "ha".
    if (!path.empty() && path[0] != '/' && !Host.empty()) out += "/";
    // A relative path whose first segment holds a colon would read as a scheme.
    if (out.empty() && path.substr(0, path.find('/')).find(':') != std::string::npos) {
      out += "./";
    }
    out += path;
  }
  // ForceQuery writes the "?" even when the query is empty.
  if (ForceQuery || !RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + EscapedFragment(*this);
  return out;
}

std::string URL::Redacted() const {
  std::string text = String();
  if (!User || !User->has_password) return text;
  // The written user part is replaced once by the plain user name and "***".
  const std::string written = UserString(*User) + "@";
  const size_t at = text.find(written);
  if (at != std::string::npos) text.replace(at, written.size(), User->username + ":***@");
  return text;
}

std::string URL::Hostname() const { return SplitHostPort(Host).first; }

std::string URL::Port() const { return SplitHostPort(Host).second; }

}  // namespace url
