// URI references as the lifecycle API's base URL arrives in a catalog
// extension: the input's first line is the reference, the next lines (if
// any) are a GUID and two catalog identifiers. What parses is rendered,
// redacted and shown as messages show it, has request paths joined onto it and is rendered again,
// as the request builders do; escaping and path cleaning get the raw lines too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/backup.h"
#include "cli/commands/list.h"
#include "cli/commands/restore.h"
#include "cli/commands/status.h"
#include "cli/service/info.h"
#include "cli/url/url.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // escapes are written with upper-case digits only
}

bool Unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Undoes an escaping whose output may hold only `kept` bytes and %XX
// escapes (and "+" for a space when plus_is_space); aborts on anything else.
std::string Unescape(std::string_view escaped, std::string_view kept, bool plus_is_space) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '%') {
      Require(i + 2 < escaped.size());
      const int hi = HexValue(escaped[i + 1]);
      const int lo = HexValue(escaped[i + 2]);
      Require(hi >= 0 && lo >= 0);
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (plus_is_space && c == '+') {
      out.push_back(' ');
    } else {
      Require(Unreserved(c) || kept.find(c) != std::string_view::npos);
      out.push_back(c);
    }
  }
  return out;
}

// A cleaned path: "." or rooted/relative elements without empty, "." or
// inner ".." elements, and no trailing "/" unless it is the root.
void RequireClean(const std::string& path) {
  Require(!path.empty());
  Require(path.find("//") == std::string::npos);
  Require(path == "/" || path.back() != '/');
  Require(url::CleanPath(path) == path);
  if (path == ".") return;
  bool leading = path[0] != '/';  // ".." may only lead a relative path
  for (size_t start = path[0] == '/' ? 1 : 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view element(path.data() + start, end - start);
    Require(element != ".");
    if (element == "..") {
      Require(leading);
    } else {
      leading = false;
    }
    start = end + 1;
  }
}

void CheckEscaping(const std::string& text) {
  Require(Unescape(url::QueryEscape(text), "", true) == text);
  Require(Unescape(url::PathEscape(text), "$&+,/:;=@", false) == text);
  url::Values values{{text, {text, ""}}, {"limit", {"5"}}};
  (void)url::EncodeQuery(values);

  // An escaped path reads back as itself.
  auto escaped = url::Parse("https://host/" + url::PathEscape(text));
  Require(escaped.ok() && escaped->Path == "/" + text);

  const std::string clean = url::CleanPath(text);
  RequireClean(clean);
  const std::string joined = url::JoinPath({text, "service_instances", text, "backup"});
  RequireClean(joined);
}

// The user part of the rendering, with the password written as "***".
void CheckRedacted(const url::URL& u) {
  const std::string plain = u.String();
  const std::string redacted = u.Redacted();
  if (!u.User || !u.User->has_password) {
    Require(redacted == plain);
    return;
  }
  const size_t user = plain.find("//") + 2;
  const size_t at = plain.find('@', user);
  Require(user >= 2 && at != std::string::npos);
  Require(redacted == plain.substr(0, user) + u.User->username + ":***" + plain.substr(at));
}

// An IPv6 zone holding bytes beyond ASCII renders them as escapes that a
// zone may not hold, so such a URL does not parse again (as with the
// reference parser).
bool NonAsciiZone(const url::URL& u) {
  if (u.Host.empty() || u.Host[0] != '[' || u.Host.find('%') == std::string::npos) return false;
  for (const char c : u.Host) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Without a host, a rendered path that starts with "//", or a relative path
// written after "scheme://", reads as a host when parsed again (as with the
// reference parser), so the rendering need not parse again.
bool PathReadsAsHost(const url::URL& u) {
  if (!u.Opaque.empty() || !u.Host.empty()) return false;
  const std::string path = u.EscapedPath();
  if (path.rfind("//", 0) == 0) return true;
  return !path.empty() && path[0] != '/' && (!u.Scheme.empty() || u.User) && !u.OmitHost;
}

// Rendering gives a text that parses again and renders the same.
void RequireStable(const url::URL& u) {
  if (PathReadsAsHost(u)) return;
  const std::string text = u.String();
  auto again = url::Parse(text);
  if (!again.ok()) {
    Require(NonAsciiZone(u));
    return;
  }
  Require(again->String() == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& raw = lines[0];
  const std::string guid = lines.size() > 1 ? lines[1] : "5b2e8f1d";
  const std::string plan = lines.size() > 2 ? lines[2] : "plan";
  const std::string service = lines.size() > 3 ? lines[3] : "service";

  for (const std::string& line : lines) CheckEscaping(line);

  auto parsed = url::Parse(raw);
  // As messages show it: within 2 KiB and the ellipsis, and parsed for a
  // message exactly when parsed.
  Require(url::ShownText(raw).size() <= 2048 + std::string_view("…").size());
  Require(url::ParseShown(raw).ok() == parsed.ok());
  if (!parsed.ok()) return 0;
  const url::URL& base = *parsed;
  RequireStable(base);
  CheckRedacted(base);
  Require(base.Shown() == url::ShownText(base.Redacted()));
  (void)base.EscapedPath();
  const std::string port = base.Port();
  for (char c : port) Require(c >= '0' && c <= '9');
  (void)base.Hostname();

  // The four request builders join their path onto the shared URL in place;
  // each gets a fresh copy of the base. A joined path that reads as a host
  // may fail the build; otherwise the joined URL renders stably. The
  // request's own copy may not:
  // like the reference client it drops an empty port, which can leave a host
  // that does not parse again.
  const auto check = [](const core::Result<http::Request>& request, const service::Info& info) {
    if (!request.ok()) {
      Require(request.error().message.rfind("failed to create http request: parse ", 0) == 0);
      return;
    }
    RequireStable(*info.KovoApiUrl);
    CheckRedacted(request->URL);
  };
  const auto info = [&] {
    return service::Info{"my-db", guid, service, plan, std::make_shared<url::URL>(base)};
  };
  const service::Info backup = info(), restore = info(), list = info(), status = info();
  check(commands::buildBackupRequest(backup, "bearer token"), backup);
  check(commands::buildRestoreRequest(restore, guid, plan, service, "bearer token"), restore);
  check(commands::buildListBackupsRequest(list, "bearer token", -5), list);
  check(commands::buildGetStatusRequest(status, "bearer token"), status);
  return 0;
}
