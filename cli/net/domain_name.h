// Which names may be asked of a resolver, by Go's rule (its isDomainName):
// letters, digits, hyphens, underscores and dots, labels of 1 to 63 bytes
// that neither start nor end with a hyphen, at most 253
// bytes (254 with a final dot), and not digits and dots alone. A host that is
// neither an IP literal nor such a name ("::ffff:0127.0.0.2", "a b", "é.fr")
// is never handed to DNS or a system resolver, whose readings of it differ:
// on Linux only /etc/hosts is asked (as Go asks it first), elsewhere it is
// "no such host" without a lookup.
#pragma once

#include <string_view>

#include "cli/core/result.h"

namespace net {

// Go's isDomainName.
bool IsDomainName(std::string_view name);

// For a platform's resolver: "lookup HOST: no such host" for a host that is
// neither an IP literal, nor a domain name, nor digits and dots (which have
// rules of their own, host_form.h); success for every other host.
core::Status RefuseOddName(std::string_view host);

}  // namespace net
