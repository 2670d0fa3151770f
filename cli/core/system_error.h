// System error texts as this program's messages show them: inside a
// sentence, as Go prints them ("connection refused", not "Connection
// refused").
#pragma once

#include <string>

namespace core {

// The text with its first letter in lower case, unless the first word is an
// abbreviation in capitals ("RFS specific error", "DNS server ...").
std::string InSentence(std::string text);

// The C library's text for an errno value, inside a sentence.
std::string ErrnoText(int error);

}  // namespace core
