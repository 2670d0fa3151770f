#include "cli/console/utf8_carry.h"

#include <utility>

#include "cli/core/utf8.h"

namespace console {

std::string Utf8Carry::Take(std::string_view text) {
  std::string whole = std::move(held_);
  held_.clear();
  whole.append(text);
  // A cut sequence is a lead byte among the last three, followed only by
  // continuation bytes, fewer than it announces.
  const std::size_t size = whole.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(whole[size - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t need = core::utf8::LengthFromFirstByte(byte);
    if (need > back) {
      held_ = whole.substr(size - back);
      whole.resize(size - back);
    }
    break;
  }
  return whole;
}

}  // namespace console
