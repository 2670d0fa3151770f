#include <utility>
#include <vector>

#include "cli/json/testing/tree.h"

namespace json {

Value::~Value() {
  if (items.empty() && members.empty()) return;
  // Children are moved to a work list before their parent goes, so each
  // destructor below sees no grandchildren and never recurses deeply.
  std::vector<Value> pending;
  const auto take_children = [&pending](Value& v) {
    for (auto& item : v.items) pending.push_back(std::move(item));
    for (auto& member : v.members) pending.push_back(std::move(member.second));
    v.items.clear();
    v.members.clear();
  };
  take_children(*this);
  while (!pending.empty()) {
    Value last = std::move(pending.back());
    pending.pop_back();
    take_children(last);
  }
}

}  // namespace json
