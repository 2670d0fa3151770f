// Windows implementation of the environment reads: the UTF-16 environment,
// converted to UTF-8.
#include <windows.h>

#include "cli/core/environment.h"
#include "cli/core/utf16.h"

namespace core {

std::optional<std::string> GetEnv(const char* name) {
  const std::u16string wide_name = utf16::FromUtf8(name);
  const auto* key = reinterpret_cast<const wchar_t*>(wide_name.c_str());
  std::u16string value(64, u'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(key, reinterpret_cast<wchar_t*>(value.data()),
                                            static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small: n is the size needed, with the terminating NUL.
    if (n >= value.size()) {
      value.assign(n, u'\0');
      continue;
    }
    value.resize(n);
    return utf16::ToUtf8(value);
  }
}

}  // namespace core
