// The port part of a URL's host: empty, or ":" and digits only.
#pragma once

#include <string_view>

namespace url::detail {

bool ValidOptionalPort(std::string_view port);

}  // namespace url::detail
