#include "cli/cf/pages.h"

#include <set>
#include <utility>

#include "cli/cf/page_link.h"

namespace cf {

core::Result<std::vector<SpaceService>> ReadPages(
    const std::string& first, const std::string& linkName,
    const std::function<core::Result<Page>(const std::string& path)>& readPage) {
  std::vector<SpaceService> items;
  std::set<std::string> seen;
  std::string path = first;
  while (!path.empty()) {
    seen.insert(path);
    auto page = readPage(path);
    if (!page.ok()) return page.error();
    for (auto& item : page->items) items.push_back(std::move(item));
    if (page->next.empty()) break;
    auto next = PagePath(page->next, linkName);
    if (!next.ok()) return core::Wrap("error unmarshaling " + path + " response", next.error());
    if (seen.count(*next) != 0) {
      return core::Fail(linkName + " " + *next + " repeats a page already read");
    }
    path = std::move(*next);
  }
  return items;
}

}  // namespace cf
