#include "cli/cf/pages.h"

#include <set>
#include <utility>

#include "cli/cf/page_key.h"
#include "cli/cf/page_link.h"
#include "cli/url/url.h"

namespace cf {

uint64_t PageCount(std::string_view raw) {
  // Beyond any count worth reading; also keeps the sum in range.
  constexpr uint64_t kMost = uint64_t{1} << 53;
  uint64_t count = 0;
  if (raw.empty()) return 0;
  for (char c : raw) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<uint64_t>(c - '0');
    if (count > kMost) return kMost;
  }
  // A JSON integer has no leading zero.
  return raw.size() > 1 && raw.front() == '0' ? 0 : count;
}

core::Result<std::vector<SpaceService>> ReadPages(
    const std::string& first, const std::string& linkName,
    const std::function<core::Result<Page>(const std::string& path)>& readPage) {
  std::vector<SpaceService> items;
  std::set<std::string> seen{PageKey(first)};
  std::string path = first;
  for (size_t read = 1;; ++read) {
    auto page = readPage(path);
    if (!page.ok()) return page.error();
    for (auto& item : page->items) items.push_back(std::move(item));
    if (page->next.empty()) break;
    auto next = PagePath(page->next, linkName);
    if (!next.ok()) {
      return core::Wrap("error unmarshaling " + url::ShownText(path) + " response", next.error());
    }
    const std::string shown = linkName + " " + url::ShownText(*next);
    if (page->total != 0 && read >= page->total) {
      return core::Fail(shown + " leads past the last page: the answer counts " +
                        std::to_string(page->total) + (page->total == 1 ? " page" : " pages"));
    }
    if (read >= kMaxPages) {
      return core::Fail(shown + " leads past " + std::to_string(kMaxPages) +
                        " pages, the most read of one list");
    }
    if (!seen.insert(PageKey(*next)).second) {
      return core::Fail(shown + " repeats a page already read");
    }
    path = std::move(*next);
  }
  return items;
}

}  // namespace cf
