/*
 * Turns the text of nsswitch.conf and resolv.conf into lookup settings and works out how long a
 * lookup with them may take. ReadResolvConf goes through the lines once, filling servers and
 * options as it meets them, but holds the search list back until the end, because a later line may
 * replace it and the host name may have to stand in. LookUpBound then needs only the finished
 * ResolvConf. Nothing is kept between calls.
 */
#include "cli/net/resolver_conf.h"

#include <algorithm>
#include <vector>

#include "cli/core/ascii.h"

namespace net {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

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
    // The cap holds at each step, not just at the end, because a long run of digits would overflow
    // int before a final check.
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
    line = core::ascii::Trim(line.substr(0, line.find('#')), core::ascii::kSpace);
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fallback;
    if (core::ascii::Trim(line.substr(0, colon), core::ascii::kSpace) != "hosts") continue;
    std::string_view rest = line.substr(colon + 1);
    // Trimming in the condition lets blanks after a source or an action end the loop instead of
    // yielding an empty source.
    while (!(rest = core::ascii::Trim(rest, core::ascii::kSpace)).empty()) {
      if (rest.front() == '[') {
        // An action such as [NOTFOUND=return]: it steers only the sources we ignore.
        size_t close = rest.find(']');
        if (close == std::string_view::npos) return fallback;
        rest.remove_prefix(close + 1);
        continue;
      }
      size_t end = 0;
      while (end < rest.size() && !isSpace(rest[end]) && rest[end] != '[') ++end;
      std::string_view source = rest.substr(0, end);
      rest.remove_prefix(end);
      char letter = source == "files" ? 'f' : source == "dns" ? 'b' : 0;
      if (letter != 0 && order.find(letter) == std::string::npos) order += letter;
    }
  }
  return order.empty() ? fallback : order;
}

ResolvConf ReadResolvConf(const std::optional<std::string_view>& text,
                          const std::function<bool(std::string_view)>& isAddress,
                          std::string_view hostname) {
  ResolvConf conf;
  // Kept apart from conf.search so that a later line replaces the whole list rather than adding to
  // it.
  std::optional<std::vector<std::string>> search;
  for (std::string_view line : lines(text.value_or(""))) {
    if (!line.empty() && (line.front() == '#' || line.front() == ';')) continue;
    std::vector<std::string_view> words = fields(line);
    if (words.empty()) continue;
    if (words[0] == "nameserver") {
      // Three servers at most, as every resolver of this system asks.
      if (words.size() > 1 && conf.servers.size() < 3 && isAddress(words[1])) {
        // Only IPv6 addresses contain a colon; the brackets keep theirs apart from the port, as in
        // "[fd00::2]:53".
        bool v6 = words[1].find(':') != std::string_view::npos;
        conf.servers.push_back(v6 ? "[" + std::string(words[1]) + "]:53"
                                  : std::string(words[1]) + ":53");
      }
    } else if (words[0] == "domain") {
      // A bare `domain` line leaves the earlier list alone, whereas a bare `search` line empties
      // it.
      if (words.size() > 1) search = std::vector<std::string>{std::string(words[1])};
    } else if (words[0] == "search") {
      search = std::vector<std::string>(words.begin() + 1, words.end());
    } else if (words[0] == "options") {
      for (size_t i = 1; i < words.size(); ++i) {
        std::string_view w = words[i];
        if (w.starts_with("ndots:")) {
          // No lower bound is needed: leadingNumber stops at a minus sign, so "ndots:-1" gives 0.
          conf.ndots = std::min(leadingNumber(w.substr(6)), 15);
        } else if (w.starts_with("timeout:")) {
          conf.timeoutSeconds = std::clamp(leadingNumber(w.substr(8)), 1, 30);
        } else if (w.starts_with("attempts:")) {
          conf.attempts = std::clamp(leadingNumber(w.substr(9)), 1, 5);
        }
      }
    }
  }
  if (conf.servers.empty()) conf.servers = {"127.0.0.1:53", "[::1]:53"};
  // Tested before the dots are dropped below, so "search ." counts as a list and ends up with no
  // domains, without falling back to the host name.
  if (!search || search->empty()) {
    // The domain of a host name such as "build.corp.example".
    size_t dot = hostname.find('.');
    // Creates the list when no line did, since the loop below dereferences it; "box" and "box."
    // leave it empty.
    search.emplace();
    if (dot != std::string_view::npos && dot + 1 < hostname.size())
      search->emplace_back(hostname.substr(dot + 1));
  }
  // One final dot is removed, so "d.test." becomes "d.test" and "." disappears.
  for (std::string& domain : *search) {
    if (!domain.empty() && domain.back() == '.') domain.pop_back();
    if (!domain.empty()) conf.search.push_back(domain);
  }
  return conf;
}

std::chrono::milliseconds LookUpBound(const ResolvConf& conf) {
  const auto candidates = static_cast<int>(conf.search.size()) + 1;
  // Caps the count here too, for a ResolvConf that was not filled by ReadResolvConf.
  const auto servers = static_cast<int>(std::min<size_t>(conf.servers.size(), 3));
  // With the defaults and the two local servers this is 5 s * 2 attempts * 2 servers * 1 name = 20
  // s.
  return std::chrono::seconds(conf.timeoutSeconds) * conf.attempts * servers * candidates;
}

}  // namespace net
