// Sets of code points written as tables of inclusive ranges in ascending
// order, and the one look-up over such a table (a binary search).
#pragma once

#include <cstdint>
#include <span>

namespace core {

struct CodeRange {
  uint32_t first;
  uint32_t last;
};

// Whether value lies in one of the table's ranges.
bool InRanges(std::span<const CodeRange> table, uint32_t value);

}  // namespace core
