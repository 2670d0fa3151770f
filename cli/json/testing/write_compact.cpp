// The tree as compact JSON text, without recursion.
#include <string>
#include <vector>

#include "cli/json/json.h"
#include "cli/json/testing/tree.h"

namespace json {

std::string WriteCompact(const Value& value) {
  // An explicit stack of open containers, so that a deep value does not
  // exhaust the call stack.
  struct Open {
    const Value* container;
    size_t next = 0;
  };
  std::string out;
  std::vector<Open> open;
  const Value* current = &value;
  while (true) {
    if (current != nullptr) {
      switch (current->kind) {
        case Value::Kind::Null:
          out += "null";
          break;
        case Value::Kind::Bool:
          out += current->boolean ? "true" : "false";
          break;
        case Value::Kind::Number:
          out += current->text;
          break;
        case Value::Kind::String:
          out += '"' + EscapeRequired(current->text) + '"';
          break;
        case Value::Kind::Array:
        case Value::Kind::Object:
          out += current->kind == Value::Kind::Array ? '[' : '{';
          open.push_back({current});
          break;
      }
      current = nullptr;
    }
    if (open.empty()) return out;
    Open& top = open.back();
    const bool array = top.container->kind == Value::Kind::Array;
    const size_t count = array ? top.container->items.size() : top.container->members.size();
    if (top.next == count) {
      out += array ? ']' : '}';
      open.pop_back();
      continue;
    }
    if (top.next > 0) out += ',';
    if (array) {
      current = &top.container->items[top.next];
    } else {
      const auto& member = top.container->members[top.next];
      out += '"' + EscapeRequired(member.first) + "\":";
      current = &member.second;
    }
    ++top.next;
  }
}

}  // namespace json
