// The one writer of failure lines and of the other messages that carry
// outside text (host answers and errors, lifecycle API texts, names): the
// message is shown with every control character escaped, line feeds
// included, so that it stays one line and cannot control the terminal;
// then our own ending follows, all in one write.
#pragma once

#include <iosfwd>
#include <string_view>

namespace console {

void WriteMessage(std::ostream& out, std::string_view message, std::string_view ending = "\n");

}  // namespace console
