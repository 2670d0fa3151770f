/*
 * Turns errno values and Windows error numbers into message text.
 */
#include "cli/core/system_error.h"

#include <cstring>
#include <string>

#include "cli/core/ascii.h"

namespace core {

std::string InSentence(std::string text) {
  // The size test guards text[1], so a lone capital such as "X" is lowered too.
  if (!text.empty() && ascii::IsUpper(text[0]) && !(text.size() > 1 && ascii::IsUpper(text[1]))) {
    text[0] = ascii::ToLower(text[0]);
  }
  return text;
}

// Returns a copy, as strerror may reuse its buffer on the next call.
std::string ErrnoMessage(int error) { return std::strerror(error); }

std::string ErrnoText(int error) { return InSentence(ErrnoMessage(error)); }

std::string WindowsErrorCode(unsigned long error) {
  return "Windows error " + std::to_string(error);
}

}  // namespace core
