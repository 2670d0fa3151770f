/*
 * Turns decimal port text into a number for Dial, writing port only on success; the five-character
 * limit keeps the sum at 99999 or less, so it cannot overflow.
 */
#include "cli/rpc/loopback.h"

namespace rpc {

bool ParsePort(std::string_view text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace rpc
