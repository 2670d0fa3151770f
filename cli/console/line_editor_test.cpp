#include "cli/console/line_editor.h"

#include <gtest/gtest.h>

namespace console {
namespace {

using Event = LineEditor::Event;

struct Outcome {
  Event event = Event::kNone;
  std::string line;
  std::string echo;
};

// Feeds bytes until an event other than kNone; the rest is not read.
Outcome Type(std::string_view keys) {
  LineEditor editor;
  Outcome outcome;
  for (char key : keys) {
    outcome.event = editor.Feed(static_cast<unsigned char>(key), outcome.echo);
    if (outcome.event != Event::kNone) break;
  }
  outcome.line = editor.Line();
  return outcome;
}

constexpr const char* kLeft = "\x1b[D";
constexpr const char* kRight = "\x1b[C";

TEST(LineEditorTest, EditingKeysShapeTheLine) {
  const struct {
    std::string keys;
    Event event;
    std::string line;
  } cases[] = {
      {"yes\r", Event::kLine, "yes"},
      {"yes\n", Event::kLine, "yes"},
      {"\r", Event::kLine, ""},
      {"yesx\x7f\r", Event::kLine, "yes"},
      {"yesx\b\r", Event::kLine, "yes"},
      {std::string("ys") + kLeft + "e\r", Event::kLine, "yes"},
      {std::string("es") + "\x1b[H" + "y\r", Event::kLine, "yes"},
      {std::string("es") + "\x1bOH" + "y" + "\x1b[F" + "!\r", Event::kLine, "yes!"},
      {std::string("es") + "\x1b[1~" + "y" + "\x1b[4~" + "!\r", Event::kLine, "yes!"},
      {std::string("es") + "\x01y\x05!\r", Event::kLine, "yes!"},
      {std::string("yxes") + kLeft + kLeft + kLeft + "\x1b[3~\r", Event::kLine, "yes"},
      // Keys at the ends of the line change nothing.
      {std::string("\x7fy") + kRight + kRight + kLeft + kLeft + kLeft + "\x7f\r", Event::kLine,
       "y"},
      // UTF-8 is inserted whole; bad bytes, other controls and unknown
      // sequences are dropped.
      {"d\xc3\xa9j\xe6\x97\xa5\r", Event::kLine, "d\xc3\xa9j\xe6\x97\xa5"},
      {"a\xff\xc3(b\x1b[1;5Dc\x1bxd\x07\r", Event::kLine, "a(bcd"},
      {"a\xe6\x97\x7f\r", Event::kLine, ""},
      {"\x03", Event::kInterrupt, ""},
      {"yes\x03", Event::kInterrupt, "yes"},
      {"\x04", Event::kEndOfInput, ""},
      {"y\x04\r", Event::kLine, "y"},  // Ctrl-D ends input on an empty line only
  };
  for (const auto& c : cases) {
    const Outcome outcome = Type(c.keys);
    EXPECT_EQ(outcome.event, c.event) << testing::PrintToString(c.keys);
    EXPECT_EQ(outcome.line, c.line) << testing::PrintToString(c.keys);
  }
}

TEST(LineEditorTest, EchoRedrawsWhatTheCursorPasses) {
  // Typing, inserting before the last character, and Enter.
  EXPECT_EQ(Type(std::string("ys") + kLeft + "e\r").echo,
            "ys\x1b[1De"
            "s\x1b[1D"
            "\r\n");
  // Backspace in the middle: back one, redraw the tail, blank the freed
  // column, return.
  EXPECT_EQ(Type(std::string("abc") + kLeft + "\x7f").echo, "abc\x1b[1D\x1b[1Dc \x1b[2D");
  // Wide characters move the cursor by two columns.
  EXPECT_EQ(Type("\xe6\x97\xa5\x1b[D\x1b[C\x01").echo, "\xe6\x97\xa5\x1b[2D\x1b[2C\x1b[2D");
  EXPECT_EQ(Type("\x03").echo, "\r\n");
  EXPECT_EQ(Type("\x04").echo, "\r\n");
}

TEST(LineEditorTest, ResetStartsAnEmptyLine) {
  LineEditor editor;
  std::string echo;
  for (char key : std::string("no\x1b[")) editor.Feed(static_cast<unsigned char>(key), echo);
  editor.Reset();
  for (char key : std::string("Dy")) editor.Feed(static_cast<unsigned char>(key), echo);
  EXPECT_EQ(editor.Line(), "Dy");
}

}  // namespace
}  // namespace console
