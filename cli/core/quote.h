// Go's %q: a text in double quotes with quotation marks, backslashes and
// unprintable characters escaped (\a \b \f \n \r \t \v, \xXX for bad bytes,
// \uXXXX / \UXXXXXXXX for unprintable code points).
#pragma once

#include <string>
#include <string_view>

namespace core {

std::string Quote(std::string_view text);

}  // namespace core
