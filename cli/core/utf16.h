// UTF-16 text as Windows' wide functions take and give it, to and from the
// UTF-8 the rest of the program works in. A bad UTF-8 byte and a lone
// surrogate each become U+FFFD, as Go converts them.
#pragma once

#include <string>
#include <string_view>

namespace core::utf16 {

std::u16string FromUtf8(std::string_view text);

std::string ToUtf8(std::u16string_view text);

}  // namespace core::utf16
