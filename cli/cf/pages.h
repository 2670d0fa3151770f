// The one walk over a list that comes in pages: each page read in turn,
// its items kept in order, until a page names no next page. A link back to
// a page already read fails rather than reading forever.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cf/models.h"
#include "cli/core/result.h"

namespace cf {

// One page: its offerings and the path of the next page (empty on the last).
struct Page {
  std::vector<SpaceService> items;
  std::string next;
};

// Reads the pages from first on. linkName names the link in the failure for
// a page read twice ("<linkName> PATH repeats a page already read").
core::Result<std::vector<SpaceService>> ReadPages(
    const std::string& first, const std::string& linkName,
    const std::function<core::Result<Page>(const std::string& path)>& readPage);

}  // namespace cf
