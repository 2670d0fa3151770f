// The one rule for a link to the next page of a list (v2's "next_url", v3's
// "pagination.next.href") before it reaches the host's curl as a path: a
// path that starts with exactly one "/", or an absolute http(s) URL reduced
// to its path and query. Nothing else can reach the host, so a link cannot
// name another host ("//host", "/\host", "https://elsewhere//x"), hold a
// control character (a line break, a tab, NUL), or read as an option
// ("--output=FILE").
#pragma once

#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace cf {

// The path and query the link names ("https://api.example.com/v3/x?y" gives
// "/v3/x?y", "/v2/x?page=2" stays as it is). Fails for anything else with
// `<name> "LINK" is not a path on the API`, a password in LINK shown as "***".
core::Result<std::string> PagePath(std::string_view link, std::string_view name);

}  // namespace cf
