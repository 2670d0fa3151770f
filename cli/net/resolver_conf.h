// The parts of the system's resolver settings that name resolution reads
// itself, the way Go's own resolver reads them: the order of the `files` and
// `dns` sources on the `hosts:` line of nsswitch.conf (every other source,
// such as mdns4_minimal, resolve, myhostname or sss, is ignored), and the
// `timeout:` and `attempts:` options of resolv.conf. Pure text in, settings
// out; the files themselves are read by the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The lookup order as letters: "f" for the hosts file, "b" for DNS, in the
// order to try them ("fb", "bf", "f" or "b"). Without the file (nullopt), a
// `hosts:` line or any source of the two, or when a line cannot be read,
// the hosts file comes first.
std::string HostLookupOrder(const std::optional<std::string_view>& nsswitch);

struct ResolvOptions {
  std::optional<int> timeoutSeconds;  // per attempt, 1 to 30
  std::optional<int> attempts;        // 1 to 5
};

// The `options` lines of resolv.conf: the last setting of each wins; a value
// below 1 counts as 1 and values past the documented caps are capped.
ResolvOptions ReadResolvOptions(std::string_view resolvConf);

}  // namespace net
