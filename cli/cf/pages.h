// The one walk over a list that comes in pages: each page read in turn,
// its items kept in order, until a page names no next page. Every link is
// checked by PagePath (page_link.h) before it is read. A list cannot be
// read forever: a link back to a page already read (however re-spelled, see
// page_key.h), a link past the last page the answer itself counts, or past
// kMaxPages pages, fails the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cf/models_v2.h"
#include "cli/core/result.h"

namespace cf {

// Most pages read of one list: with v2's 50 offerings a page (its default)
// 50,000 offerings, far beyond any space; v3's pages are asked for 5000.
inline constexpr size_t kMaxPages = 1000;

// One page: its offerings, the link to the next page as the answer gives it
// (empty on the last), and the number of pages the answer counts (0 when it
// gives none).
struct Page {
  std::vector<SpaceService> items;
  std::string next;
  uint64_t total = 0;
};

// The count of pages of an answer's "total_pages" member as written (raw
// JSON): a positive integer, else 0 (no count) for any other value.
uint64_t PageCount(std::string_view raw);

// Reads the pages from first on. linkName names the link in the failures:
// for a link that is not a path on the API ("error unmarshaling PATH
// response: <linkName> "LINK" is not a path on the API"), for a page read
// twice ("<linkName> PATH repeats a page already read"), past the answer's
// count ("<linkName> PATH leads past the last page: the answer counts N
// pages") and past the ceiling ("<linkName> PATH leads past 1000 pages, the
// most read of one list"). Passwords in links are shown as "***".
core::Result<std::vector<SpaceService>> ReadPages(
    const std::string& first, const std::string& linkName,
    const std::function<core::Result<Page>(const std::string& path)>& readPage);

}  // namespace cf
