// The "did you mean" suggestion for an unknown command word: the closest
// command name by edit distance, when it is close enough.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace opts {

// Levenshtein distance in characters (insert, delete, substitute: 1 each).
std::size_t EditDistance(std::string_view from, std::string_view to);

// The first of `names` with the smallest distance from `word`, when that
// distance is below half the name's length.
std::optional<std::string> Suggest(std::string_view word, const std::vector<std::string>& names);

}  // namespace opts
