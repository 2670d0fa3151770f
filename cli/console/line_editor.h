// The prompt's small line editor, fed one input byte at a time from a
// terminal in raw mode. It keeps the line and the cursor and produces the
// bytes that show the editing on the terminal (echo, cursor movement, and
// "\r\n" when the line ends). Knows no file descriptors, so any byte
// sequence can be replayed through it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace console {

class LineEditor {
 public:
  enum class Event {
    kNone,        // keep feeding
    kLine,        // Enter: Line() holds the answer
    kEndOfInput,  // Ctrl-D on an empty line
    kInterrupt,   // Ctrl-C
  };

  // Takes one byte; appends what the terminal must show to `echo`.
  // Understood: printable ASCII and well-formed UTF-8 (inserted at the
  // cursor), Backspace, Left/Right arrows, Home/End (also Ctrl-A/Ctrl-E),
  // Delete, Enter (CR or LF), Ctrl-C, and Ctrl-D on an empty line. Other
  // control bytes, escape sequences and ill-formed UTF-8 are ignored.
  Event Feed(unsigned char byte, std::string& echo);

  // The line typed so far.
  std::string Line() const;

  // Empties the line for the next question.
  void Reset();

 private:
  enum class Escape { kNone, kStart, kCsi, kSs3 };

  void Insert(std::string character, std::string& echo);
  void Backspace(std::string& echo);
  void DeleteForward(std::string& echo);
  void MoveTo(std::size_t position, std::string& echo);
  Event FeedEscape(unsigned char byte, std::string& echo, bool& handled);
  std::size_t WidthOf(std::size_t from, std::size_t to) const;

  std::vector<std::string> characters_;  // one UTF-8 character each
  std::size_t cursor_ = 0;               // index into characters_
  Escape escape_ = Escape::kNone;
  std::string escape_parameters_;
  std::string pending_;  // an incomplete UTF-8 character
};

}  // namespace console
