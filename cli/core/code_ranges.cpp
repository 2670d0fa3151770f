#include "cli/core/code_ranges.h"

#include <algorithm>

namespace core {

bool InRanges(std::span<const CodeRange> table, uint32_t value) {
  // The first range that does not end before the value.
  const auto range = std::lower_bound(table.begin(), table.end(), value,
                                      [](const CodeRange& r, uint32_t v) { return r.last < v; });
  return range != table.end() && range->first <= value;
}

}  // namespace core
