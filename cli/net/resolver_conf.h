// The parts of the system's resolver settings that name resolution reads
// itself, the way Go's own resolver reads them: the order of the `files` and
// `dns` sources on the `hosts:` line of nsswitch.conf (every other source,
// such as mdns4_minimal, resolve, myhostname or sss, is ignored), and the
// servers, search list and options of resolv.conf. Pure text in, settings
// out; the files themselves are read by the caller.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The lookup order as letters: "f" for the hosts file, "b" for DNS, in the
// order to try them ("fb", "bf", "f" or "b"). Without the file (nullopt), a
// `hosts:` line or any source of the two, or when a line cannot be read,
// the hosts file comes first.
std::string HostLookupOrder(const std::optional<std::string_view>& nsswitch);

// What DNS look-ups use, read from resolv.conf as Go's resolver reads it.
struct ResolvConf {
  // "IP:53" or "[IPv6]:53" (a zone kept), the first three valid `nameserver`
  // lines; without any, the local server on 127.0.0.1 and ::1.
  std::vector<std::string> servers;
  // Domains tried after (or before, see ndots) the name, without the final
  // dot: the last `search` or `domain` line, else the host name's domain.
  std::vector<std::string> search;
  int ndots = 1;           // 0 to 15
  int timeoutSeconds = 5;  // per attempt, 1 to 30
  int attempts = 2;        // tries of each server, 1 to 5
};

// Reads resolv.conf's text (nullopt: the file cannot be read). `isAddress`
// tells an IP address (with an IPv6 zone) from anything else; `hostname`
// gives the search domain when no line does. The last setting of each option
// wins; an option value below its range counts as its least and one past the
// documented caps is capped. Options that Go's resolver does not read
// (`retry:`, `retrans:`, ...) are ignored.
ResolvConf ReadResolvConf(const std::optional<std::string_view>& text,
                          const std::function<bool(std::string_view)>& isAddress,
                          std::string_view hostname);

// The longest a look-up of a name may take with these settings: every
// candidate name (the name itself and one per search domain) asking each
// server `attempts` times, `timeout` each.
std::chrono::milliseconds LookUpBound(const ResolvConf& conf);

}  // namespace net
