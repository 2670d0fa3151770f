/*
 * Collects the escaped message and the unescaped ending in one string for a single write; the
 * reserved size is only an estimate, as escapes lengthen the text.
 */
#include "cli/console/message_line.h"

#include <ostream>
#include <string>

#include "cli/console/shown_text.h"

namespace console {

void WriteMessage(std::ostream& out, std::string_view message, std::string_view ending) {
  std::string line;
  line.reserve(message.size() + ending.size());
  AppendShown(line, message, LineFeeds::kShow);
  line.append(ending);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace console
