/*
 * Reads two settings out of text that the caller has already loaded: the order of file and DNS
 * lookups from nsswitch.conf, and the timeout and attempt count from resolv.conf. Both readers cut
 * the text into lines, skip comments and act on the lines they know. The helpers hand out views
 * into the caller's text and copy nothing, so that text must stay alive until the reader returns.
 */
#include "cli/net/resolver_conf.h"

#include <algorithm>
#include <vector>

namespace net {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A last line without a newline is kept, and a final newline adds no empty line: "a\n" gives one
// line, "a\n\nb" gives three.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Words separated by blanks.
std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The leading decimal digits of a value, 0 when there are none; large
// values stop growing well past every cap.
int leadingNumber(std::string_view s) {
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Capping at every digit keeps n * 10 + 9 within 10485769, so int cannot overflow however long
    // the digits run.
    n = std::min(n * 10 + (c - '0'), 1 << 20);
  }
  return n;
}

}  // namespace

std::string HostLookupOrder(const std::optional<std::string_view>& nsswitch) {
  const std::string fallback = "fb";
  if (!nsswitch) return fallback;
  // The sources of every `hosts:` line, in order; comments start with '#'.
  // A line that is not "database: sources" makes the file unreadable.
  std::string order;
  for (std::string_view line : lines(*nsswitch)) {
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    size_t colon = line.find(':');
    // This also drops sources already collected: "hosts: dns" followed by a bare "files" line
    // gives "fb", not "b".
    if (colon == std::string_view::npos) return fallback;
    if (trim(line.substr(0, colon)) != "hosts") continue;
    std::string_view rest = line.substr(colon + 1);
    while (!(rest = trim(rest)).empty()) {
      if (rest.front() == '[') {
        // An action such as [NOTFOUND=return]: it steers only the sources we ignore.
        size_t close = rest.find(']');
        if (close == std::string_view::npos) return fallback;
        rest.remove_prefix(close + 1);
        continue;
      }
      // The front is neither a blank nor '[' here, so the source has at least one character and
      // each turn shortens the rest.
      size_t end = 0;
      while (end < rest.size() && !isSpace(rest[end]) && rest[end] != '[') ++end;
      std::string_view source = rest.substr(0, end);
      rest.remove_prefix(end);
      char letter = source == "files" ? 'f' : source == "dns" ? 'b' : 0;
      // The first mention fixes a source's place: "dns files dns" gives "bf".
      if (letter != 0 && order.find(letter) == std::string::npos) order += letter;
    }
  }
  return order.empty() ? fallback : order;
}

ResolvOptions ReadResolvOptions(std::string_view resolvConf) {
  ResolvOptions options;
  for (std::string_view line : lines(resolvConf)) {
    if (!line.empty() && (line.front() == '#' || line.front() == ';')) continue;
    std::vector<std::string_view> words = fields(line);
    if (words.empty() || words.front() != "options") continue;
    for (size_t i = 1; i < words.size(); ++i) {
      std::string_view w = words[i];
      if (w.starts_with("timeout:")) {
        // Clamping after the read turns "timeout:0" and "timeout:x" into 1, and a later option
        // overwrites an earlier one.
        options.timeoutSeconds = std::clamp(leadingNumber(w.substr(8)), 1, 30);
      } else if (w.starts_with("attempts:")) {
        options.attempts = std::clamp(leadingNumber(w.substr(9)), 1, 5);
      }
    }
  }
  return options;
}

}  // namespace net
