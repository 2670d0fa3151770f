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

// The C library's text for an errno value, as it gives it.
std::string ErrnoMessage(int error);

// A Windows error code as a message names it when it gives no system text:
// "Windows error N".
std::string WindowsErrorCode(unsigned long error);

// Windows only: the system's text for a Windows error code, without its
// trailing line end; empty when the system has none.
std::string WindowsErrorText(unsigned long error);

}  // namespace core
