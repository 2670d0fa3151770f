// Request paths of API v3 as the host's curl takes them: the value of a
// filter that takes several comma-separated values.
#pragma once

#include <string>
#include <string_view>

namespace cf {

// One value of a comma-separated filter ("names"): each "%" written "%25"
// and each "," written "%2C" (the API splits at commas and unescapes each
// value once more), then every byte but A-Z a-z 0-9 - . _ ~ written %XX
// with upper-case hex. "my db,1%" gives "my%20db%252C1%2525".
std::string FilterValue(std::string_view value);

}  // namespace cf
