// The process environment as every layer reads it: values as UTF-8 text. On
// Windows they are read from the UTF-16 environment, as Go reads them, so
// a value outside the ANSI code page (a CF_TRACE path in Chinese) arrives
// whole. One implementation per platform (environment_posix.cpp,
// environment_windows.cpp).
#pragma once

#include <optional>
#include <string>

namespace core {

// The variable's value, or nothing when it is not set.
std::optional<std::string> GetEnv(const char* name);

}  // namespace core
