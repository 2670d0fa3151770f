// POSIX implementation of the environment reads: the bytes as they are.
#include <cstdlib>

#include "cli/core/environment.h"

namespace core {

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace core
