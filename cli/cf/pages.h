// The one walk over a list that comes in pages: each page read in turn,
// its items kept in order, until a page names no next page. A link back to
// a page already read fails rather than reading forever; every link is
// checked by PagePath (page_link.h) before it is read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cf/models_v2.h"
#include "cli/core/result.h"

namespace cf {

// One page: its offerings and the link to the next page as the answer
// gives it (empty on the last).
struct Page {
  std::vector<SpaceService> items;
  std::string next;
};

// Reads the pages from first on. linkName names the link in the failures for
// a link that is not a path on the API ("error unmarshaling PATH response:
// <linkName> "LINK" is not a path on the API") and for a page read twice
// ("<linkName> PATH repeats a page already read").
core::Result<std::vector<SpaceService>> ReadPages(
    const std::string& first, const std::string& linkName,
    const std::function<core::Result<Page>(const std::string& path)>& readPage);

}  // namespace cf
