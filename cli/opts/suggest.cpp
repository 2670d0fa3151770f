/*
 * Picks the known name nearest to a mistyped word. Suggest runs EditDistance against each name,
 * and EditDistance turns both texts into code points through Runes, so a multi-byte letter costs
 * one edit.
 */
#include "cli/opts/suggest.h"

#include <algorithm>

#include "cli/core/utf8.h"

namespace opts {
namespace {

std::vector<char32_t> Runes(std::string_view text) {
  std::vector<char32_t> runes;
  for (std::size_t pos = 0; pos < text.size();) {
    const core::utf8::Rune r = core::utf8::Decode(text, pos);
    runes.push_back(r.value);
    pos += r.size;
  }
  return runes;
}

}  // namespace

std::size_t EditDistance(std::string_view from, std::string_view to) {
  const std::vector<char32_t> a = Runes(from);
  const std::vector<char32_t> b = Runes(to);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  // One row of the table is kept: until overwritten, row[j] is the value for i - 1, and diagonal
  // is the old row[j - 1]. From "ab" to "b" the row goes 0 1, 1 1, 2 1, giving 1.
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::optional<std::string> Suggest(std::string_view word, const std::vector<std::string>& names) {
  const std::string* best = nullptr;
  std::size_t best_distance = 0;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(word, name);
    // Strictly less, so a tie keeps the earlier name.
    if (best == nullptr || distance < best_distance) {
      best = &name;
      best_distance = distance;
    }
  }
  // distance / length < 0.5, kept in integers
  if (best == nullptr || 2 * best_distance >= core::utf8::Count(*best)) return std::nullopt;
  // A four-character name gets here at distance 1 (2 < 4), not at 2 (4 >= 4).
  return *best;
}

}  // namespace opts
