// Parsing of URI references with the reference parser's leniencies: no
// scheme is required, "scheme:rest" without "/" is opaque, and only control
// characters, bad escapes, a colon in a first relative segment, and hosts
// or ports that cannot be are refused.
#include <string>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/url/escape.h"
#include "cli/url/parse.h"
#include "cli/url/port.h"
#include "cli/url/url.h"

namespace url {
namespace {

using detail::Mode;

bool HasControlByte(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // The unsigned comparison lets bytes from 0x80 up pass, so UTF-8 text is not mistaken for
    // control characters.
    if (c < ' ' || c == 0x7F) return true;
  }
  return false;
}

// Splits off a scheme ("letter *(letter / digit / + - .)" before ":").
core::Result<std::pair<std::string, std::string_view>> SplitScheme(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (core::ascii::IsLetter(c)) continue;
    if (core::ascii::IsDigit(c) || c == '+' || c == '-' || c == '.') {
      // A leading digit or sign means "no scheme" rather than an error. "8a:b" is returned whole,
      // and ParseWithoutFragment then refuses it for the colon in its first segment.
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return core::Fail("missing protocol scheme");
      return std::pair<std::string, std::string_view>{std::string(raw.substr(0, i)),
                                                      raw.substr(i + 1)};
    }
    // Any other character ends the search, so in "a/b:c" the colon belongs to the path.
    break;
  }
  return std::pair<std::string, std::string_view>{"", raw};
}

core::Error PortAfterHostError(std::string_view port) {
  return core::Fail("invalid port " + core::Quote(port) + " after host");
}

// Returns the decoded host with its brackets and port still attached. The port is checked for
// digits only, not for range: "h:" and "h:99999" both pass, and PortNumber is where the range is
// applied.
core::Result<std::string> ParseHost(std::string_view host) {
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.rfind(']');
    if (close == std::string_view::npos) return core::Fail("missing ']' in host");
    const std::string_view port = host.substr(close + 1);
    if (!detail::ValidOptionalPort(port)) return PortAfterHostError(port);
    // An IPv6 zone ("%25" after the address) has its own escape rules.
    const size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      auto address = detail::Unescape(host.substr(0, zone), Mode::Host);
      if (!address.ok()) return address.error();
      // The slice starts at the "%25" itself, which decodes to "%". "[fe80::1%25en0]:80" is
      // decoded as "[fe80::1", "%en0" and "]:80" and joined to "[fe80::1%en0]:80".
      auto zone_name = detail::Unescape(host.substr(zone, close - zone), Mode::Zone);
      if (!zone_name.ok()) return zone_name.error();
      auto rest = detail::Unescape(host.substr(close), Mode::Host);
      if (!rest.ok()) return rest.error();
      return *address + *zone_name + *rest;
    }
  } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon);
    if (!detail::ValidOptionalPort(port)) return PortAfterHostError(port);
  }
  return detail::Unescape(host, Mode::Host);
}

// Looks at characters only; whether each "%" starts a proper escape is left to Unescape. "@" is
// allowed because the authority is split at its last one.
bool ValidUserinfo(std::string_view s) {
  for (const char c : s) {
    if (core::ascii::IsLetter(c) || core::ascii::IsDigit(c) || detail::IsSubDelim(c)) continue;
    switch (c) {
      case '-':
      case '.':
      case '_':
      case ':':
      case '~':
      case '%':
      case '@':
        continue;
    }
    return false;
  }
  return true;
}

core::Status ParseAuthority(std::string_view authority, URL& u) {
  // Splitting at the last "@" keeps earlier ones in the user part: "a@b@h" gives the user "a@b"
  // and the host "h".
  const size_t at = authority.rfind('@');
  // The host is parsed before the user part, so when both are faulty the host's error is reported.
  auto host = ParseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (!host.ok()) return host.error();
  u.Host = std::move(*host);
  if (at == std::string_view::npos) return {};
  const std::string_view userinfo = authority.substr(0, at);
  if (!ValidUserinfo(userinfo)) return core::Fail("net/url: invalid userinfo");
  Userinfo user;
  // The first colon separates, so "u:p:q" has the password "p:q". Without a colon find gives npos,
  // and the substr below takes the whole text as the name.
  const size_t colon = userinfo.find(':');
  auto name = detail::Unescape(userinfo.substr(0, colon), Mode::UserPassword);
  if (!name.ok()) return name.error();
  user.username = std::move(*name);
  if (colon != std::string_view::npos) {
    auto password = detail::Unescape(userinfo.substr(colon + 1), Mode::UserPassword);
    if (!password.ok()) return password.error();
    user.password = std::move(*password);
    // Keeps "u:" (an empty password) apart from "u" (none), so that rendering can write the colon
    // back.
    user.has_password = true;
  }
  u.User = std::move(user);
  return {};
}

// Stores the decoded path, and the written form when it is not the default
// encoding of the decoded one.
core::Status SetPath(std::string_view p, URL& u) {
  auto path = detail::Unescape(p, Mode::Path);
  if (!path.ok()) return path.error();
  u.Path = std::move(*path);
  // "/a%20b" encodes back to itself, so RawPath stays empty. "/a%2Fb" decodes to "/a/b", which
  // encodes differently, so the written form is kept; otherwise the escaped slash would be lost.
  u.RawPath = detail::Escape(u.Path, Mode::Path) == p ? "" : std::string(p);
  return {};
}

core::Status SetFragment(std::string_view f, URL& u) {
  auto fragment = detail::Unescape(f, Mode::Fragment);
  if (!fragment.ok()) return fragment.error();
  u.Fragment = std::move(*fragment);
  // Same rule as for the path: the written form is stored only when encoding the decoded fragment
  // would not reproduce it.
  u.RawFragment = detail::Escape(u.Fragment, Mode::Fragment) == f ? "" : std::string(f);
  return {};
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

core::Result<URL> ParseWithoutFragment(std::string_view raw) {
  if (HasControlByte(raw)) return core::Fail("net/url: invalid control character in URL");
  URL u;
  // Handled apart because the path encoding would turn "*" into "%2A". EscapedPath has the
  // matching exception.
  if (raw == "*") {
    u.Path = "*";
    return u;
  }
  auto scheme = SplitScheme(raw);
  if (!scheme.ok()) return scheme.error();
  u.Scheme = std::move(scheme->first);
  // Lower case lets later comparisons, such as those in DefaultPort, use exact text.
  u.Scheme = core::ascii::ToLower(u.Scheme);
  std::string_view rest = scheme->second;
  if (!rest.empty() && rest.back() == '?' && rest.find('?') == rest.size() - 1) {
    u.ForceQuery = true;
    rest.remove_suffix(1);
  } else if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    u.RawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  // The query is already cut off here, so Opaque holds only the part before "?".
  if (!StartsWith(rest, "/")) {
    if (!u.Scheme.empty()) {
      u.Opaque = std::string(rest);
      return u;
    }
    // Such a text would look like a scheme that failed to parse. "a_b:c" ends up here because "_"
    // stops the scheme search; "./a_b:c" is accepted.
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
      return core::Fail("first path segment in URL cannot contain colon");
    }
  }
  if ((!u.Scheme.empty() || !StartsWith(rest, "///")) && StartsWith(rest, "//")) {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (const size_t slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    if (auto status = ParseAuthority(authority, u); !status.ok()) return status.error();
  } else if (!u.Scheme.empty() && StartsWith(rest, "/")) {
    u.OmitHost = true;
  }
  if (auto status = SetPath(rest, u); !status.ok()) return status.error();
  return u;
}

}  // namespace

namespace detail {

core::Result<URL> ParseCause(std::string_view raw) {
  // Control characters are refused anywhere, the fragment included.
  if (HasControlByte(raw)) return core::Fail("net/url: invalid control character in URL");
  // The fragment is cut off first, so a "?", ":" or "/" behind the "#" cannot affect the other
  // parts.
  const size_t hash = raw.find('#');
  const std::string_view before = raw.substr(0, hash);
  auto u = ParseWithoutFragment(before);
  if (!u.ok()) return u;
  // A "#" with nothing after it is dropped, and rendering does not bring it back.
  if (hash == std::string_view::npos || hash + 1 == raw.size()) return u;
  if (auto status = SetFragment(raw.substr(hash + 1), *u); !status.ok()) return status.error();
  return u;
}

}  // namespace detail

core::Result<URL> Parse(std::string_view raw) {
  // A failure always names the whole value.
  auto u = detail::ParseCause(raw);
  if (!u.ok()) return core::Wrap("parse " + core::Quote(raw), u.error());
  return u;
}

}  // namespace url
