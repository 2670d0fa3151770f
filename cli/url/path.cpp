/*
 * Reduces slash-separated paths by their text alone and joins elements through that same
 * reduction.
 */
#include <string>

#include "cli/url/url.h"

namespace url {

// Each pass of the loop consumes one slash or one element. "/a/./b/../c" grows to "/a/b", shrinks
// to "/a" at ".." and ends as "/a/c"; doubled and trailing slashes vanish.
std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const size_t n = path.size();
  std::string out;
  size_t r = 0;
  size_t dotdot = 0;  // where ".." must stop: after the root or a leading "../.."
  if (rooted) {
    out.push_back('/');
    r = dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        out.pop_back();
        while (out.size() > dotdot && out.back() != '/') out.pop_back();
        if (out.size() > dotdot) out.pop_back();  // the "/" before the removed element
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        // Moving the mark keeps a later ".." from removing this one: "../../a" stays as it is.
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
      for (; r < n && path[r] != '/'; ++r) out.push_back(path[r]);
    }
  }
  return out.empty() ? "." : out;
}

std::string JoinPath(const std::vector<std::string>& elements) {
  std::string joined;
  for (const auto& e : elements) {
    if (e.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined += e;
  }
  // No elements, or only empty ones, give "" rather than the "." that CleanPath returns for an
  // empty path.
  return joined.empty() ? "" : CleanPath(joined);
}

}  // namespace url
