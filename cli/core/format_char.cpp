/*
 * Tells whether a code point is a format character by a binary search in a fixed table of ranges.
 */
#include "cli/core/format_char.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace core {
namespace {

struct Range {
  uint32_t first;
  uint32_t last;
};

// Inclusive ranges in ascending order, from Go 1.19's unicode.Cf.
constexpr Range kFormat[] = {
    {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
    {0x70F, 0x70F},     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x13438},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

}  // namespace

bool IsFormatChar(char32_t rune) {
  const auto value = static_cast<uint32_t>(rune);
  // Finds the first range that does not end before the value, which needs the table sorted. 0x2065
  // lands on 0x2066-0x206F and is rejected because that range starts above it.
  const auto* range = std::lower_bound(std::begin(kFormat), std::end(kFormat), value,
                                       [](const Range& r, uint32_t v) { return r.last < v; });
  return range != std::end(kFormat) && range->first <= value;
}

}  // namespace core
