// Text from outside (lifecycle API bodies, catalog data, host answers and
// errors, URLs) made safe to show on a terminal: every control character is
// written as a visible escape the way Go's %q writes it inside quotes
// ("\x1b", "\r", "\a", "\x7f", "\u009b"), so no byte sequence from outside
// can move the cursor, clear the screen, set a title or reach the clipboard.
//
// Shown as escapes: C0 controls but tab (and line feed where lines keep
// their meaning), DEL, the C1 controls U+0080..U+009F written in UTF-8, and
// the invisible format characters of core/format_char.h ("\u202e" for the
// right-to-left override, which would show "\u202egnp.exe" as "exe.png").
// Bytes that are not valid UTF-8 are kept as they are, except 0x80..0x9F on
// their own, which an 8-bit terminal takes for C1 controls: "\x9b". Tabs,
// printable text and other bad bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace console {

enum class LineFeeds {
  kKeep,  // a line feed stays a line break (table cells)
  kShow,  // a line feed is shown as "\n" (one-line messages, headings)
};

// Appends the text as shown to out.
void AppendShown(std::string& out, std::string_view text, LineFeeds feeds);

// The text as shown.
std::string Shown(std::string_view text, LineFeeds feeds);

// Like AppendShown with line feeds shown, but the report highlights' own
// sequences (report.h) pass unchanged: for heading values that were
// highlighted already.
void AppendShownKeepingHighlights(std::string& out, std::string_view text);

}  // namespace console
