/*
 * Puts a yes/no question and turns the typed line into a Choice. Ask picks the path by whether the
 * input is a terminal: one path feeds bytes to a LineEditor in raw mode, the other gathers a plain
 * line. Both then run the line through ClassifyReply and Decide, and ask again until Decide
 * accepts it. Prompt, echo and notices all go to streams.err.
 */
#include "cli/console/prompt.h"

#include <string>

#include "cli/console/line_editor.h"

namespace console {

namespace {

constexpr std::string_view kInvalidInput = "invalid input (not y, n, yes, or no)";

std::string PromptText(std::string_view question, bool default_yes) {
  std::string text(question);
  text.append(default_yes ? " [Yn]: " : " [yN]: ");
  return text;
}

// The answer for a reply, or nothing when it must be asked again.
bool Decide(Reply reply, bool default_yes, Choice& answer) {
  switch (reply) {
    case Reply::kYes:
      answer = Choice::kProceed;
      return true;
    case Reply::kNo:
      answer = Choice::kDecline;
      return true;
    case Reply::kDefault:
      answer = default_yes ? Choice::kProceed : Choice::kDecline;
      return true;
    case Reply::kInvalid:
      // The answer stays unset here, so callers may read it only after a true result.
      break;
  }
  return false;
}

// A line from a pipe or file: bytes up to a line feed, carriage returns
// dropped; the end of input first is a failure and the partial line lost.
core::Result<std::string> ReadPlainLine(int in) {
  std::string line;
  for (;;) {
    core::Result<int> byte = ReadByte(in);
    if (!byte) return byte.error();
    if (*byte < 0) return core::Fail("EOF");
    // Stopping right at the line feed leaves later input unread in the descriptor.
    if (*byte == '\n') return line;
    if (*byte != '\r') line.push_back(static_cast<char>(*byte));
  }
}

core::Result<Choice> AskPlain(std::string_view question, bool default_yes, PromptStreams streams) {
  const std::string prompt = PromptText(question, default_yes);
  for (;;) {
    WriteText(streams.err, prompt);
    core::Result<std::string> line = ReadPlainLine(streams.in);
    if (!line) return line.error();
    // The echo is the line after carriage returns were dropped, so "y\r\n" shows as "y" and a line
    // feed.
    WriteText(streams.err, *line + "\n");
    Choice answer;
    if (Decide(ClassifyReply(*line), default_yes, answer)) return answer;
    WriteText(streams.err, std::string(kInvalidInput) + "\n");
  }
}

core::Result<Choice> AskTerminal(std::string_view question, bool default_yes,
                                 PromptStreams streams) {
  // Only success matters and the width itself is not used. Checking before raw mode means a
  // failure here leaves the input's settings untouched.
  if (core::Result<int> width = TerminalWidth(streams.err); !width) {
    return core::Wrap("cannot prepare the terminal", width.error());
  }
  // Held until the function returns, so raw mode spans repeated questions.
  core::Result<std::unique_ptr<RawMode>> raw = RawMode::Enter(streams.in);
  if (!raw) return core::Wrap("cannot prepare the terminal", raw.error());

  const std::string prompt = PromptText(question, default_yes);
  LineEditor editor;
  for (;;) {
    WriteText(streams.err, prompt);
    editor.Reset();
    LineEditor::Event event = LineEditor::Event::kNone;
    while (event == LineEditor::Event::kNone) {
      core::Result<int> byte = ReadByte(streams.in);
      if (!byte) return byte.error();
      if (*byte < 0) return core::Fail("EOF");
      std::string echo;
      event = editor.Feed(static_cast<unsigned char>(*byte), echo);
      WriteText(streams.err, echo);
    }
    // Both events are settled before the line is classified; otherwise an empty line would count
    // as the default answer.
    if (event == LineEditor::Event::kInterrupt) return Choice::kInterrupt;
    if (event == LineEditor::Event::kEndOfInput) return core::Fail("EOF");
    Choice answer;
    if (Decide(ClassifyReply(editor.Line()), default_yes, answer)) return answer;
    // In raw mode a line feed alone may not bring the cursor back to the first column.
    WriteText(streams.err, std::string(kInvalidInput) + "\r\n");
  }
}

}  // namespace

Reply ClassifyReply(std::string_view line) {
  if (line == "y" || line == "Y" || line == "yes") return Reply::kYes;
  if (line == "n" || line == "N" || line == "no") return Reply::kNo;
  if (line.empty()) return Reply::kDefault;
  return Reply::kInvalid;
}

core::Result<Choice> Ask(std::string_view question, bool default_yes, PromptStreams streams) {
  if (IsTerminal(streams.in)) return AskTerminal(question, default_yes, streams);
  return AskPlain(question, default_yes, streams);
}

}  // namespace console
