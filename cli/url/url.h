// URI references: a lenient parser (RFC 3986 syntax, the reference parser's
// leniencies), rendering, path joining and cleaning, and query encoding.
// Nothing here throws.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/core/result.h"

namespace url {

struct Userinfo {
  std::string username;
  std::string password;
  bool has_password = false;
};

struct URL {
  std::string Scheme;  // lower case
  std::string Opaque;  // set for "scheme:opaque" without "//"
  std::optional<Userinfo> User;
  std::string Host;     // host or host:port, "[...]" kept for IPv6
  std::string Path;     // decoded
  std::string RawPath;  // the encoded form when it differs from the default encoding
  bool ForceQuery = false;
  std::string RawQuery;  // without "?"
  std::string Fragment;  // decoded, without "#"
  std::string RawFragment;
  bool OmitHost = false;  // "scheme:/path": no "//" is written for the empty host

  // The URL as text: scheme "://" user "@" host, then the path (a "/" put
  // before a relative path when there is a host), "?" query, "#" fragment.
  std::string String() const;
  // As String(), with a user part that has a password written as the plain
  // user name and ":***" (the form the HTTP client's messages use).
  std::string Redacted() const;
  // Redacted(), cut as ShownText cuts: how every message shows a URL.
  std::string Shown() const;
  // The path in encoded form (RawPath when it is a valid encoding of Path).
  std::string EscapedPath() const;
  // The host name without port or brackets, and the port text (may be empty).
  std::string Hostname() const;
  std::string Port() const;
};

// Parses a URI reference. Failures read: parse "VALUE": REASON.
core::Result<URL> Parse(std::string_view raw);

// A URL text as messages show it, whether it parses or not: in the
// authority after each "//" (up to the next "/", "?" or "#"), the user part
// before its last "@" keeps what comes before its first ":" and shows the
// rest, the password, as "***"; then a text over 2 KiB is cut there (never
// inside a UTF-8 sequence) and ends with "…".
std::string ShownText(std::string_view text);

// Parse, with a failure that names the text as ShownText shows it. A bad
// escape inside the password is not quoted either.
core::Result<URL> ParseShown(std::string_view raw);

// The reference resolved against a base URL (RFC 3986 section 5.2, dot
// segments removed), as a browser follows a link or a client a redirect.
URL ResolveReference(const URL& base, const URL& ref);


// Lexical path cleaning: runs of "/" become one, "." removed, ".." removes the
// element before it (dropped at the root, kept at the start of a relative path),
// no trailing "/" unless the result is "/". An empty path cleans to ".".
std::string CleanPath(std::string_view path);
// Joins the non-empty elements with "/" and cleans the result; "" when all are empty.
std::string JoinPath(const std::vector<std::string>& elements);

// key -> values, written with keys in byte order: k=v&k=v, "+" for space,
// every byte but letters, digits and "-_.~" percent-encoded (upper-case hex).
using Values = std::map<std::string, std::vector<std::string>>;
std::string EncodeQuery(const Values& values);
// Escaping of one query component as above.
std::string QueryEscape(std::string_view text);
// Strict percent-encoding of a value (RFC 3986): every byte but letters,
// digits and "-._~" written %XX with upper-case hex, a space as "%20".
std::string PercentEncode(std::string_view text);
// Escaping of a path as rendering does: all but letters, digits and
// "-_.~$&+,/:;=@" percent-encoded with upper-case hex.
std::string PathEscape(std::string_view path);

}  // namespace url
