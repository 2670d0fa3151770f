// Which page a link names, whatever its spelling: two links to the same page
// of a list give the same key, so a list that links back to a page already
// read is caught however the link is re-spelled ("./", "%5F" for "_", an
// empty "&" parameter, another order of parameters, a fragment).
#pragma once

#include <string>
#include <string_view>

namespace cf {

// The key of a path and query on the API (what PagePath gives): the fragment
// dropped, escapes of unreserved characters undone and the others written
// in capitals, "." and ".." segments resolved, empty parameters dropped and
// the parameters ordered by name (the values of one name keep their order).
std::string PageKey(std::string_view path);

}  // namespace cf
