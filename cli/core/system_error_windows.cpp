// The Windows half of the system error texts.
#include <windows.h>

#include "cli/core/system_error.h"

namespace core {

std::string WindowsErrorText(unsigned long error) {
  char buffer[512] = {0};
  // The count leaves out the closing null and is 0 on failure, which makes the text empty. No
  // arguments are passed, so inserts such as %1 must stay unexpanded.
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace core
