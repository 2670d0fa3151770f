/*
 * Turns raw terminal bytes into an edited line and the echo that keeps the screen in step with it.
 * Feed offers each byte first to an open escape sequence, then to an unfinished UTF-8 character,
 * and only then treats it as a control key or new text. The editing steps count on the terminal's
 * cursor standing at the column of cursor_ when they begin, and leave it there when they end. Feed
 * keeps the line when Enter ends it, so Reset must come before the next question.
 */
#include "cli/console/line_editor.h"

#include <utility>

#include "cli/console/cell_text.h"
#include "cli/core/utf8.h"

namespace console {

namespace {

constexpr unsigned char kCtrlA = 0x01;
constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kCtrlD = 0x04;
constexpr unsigned char kCtrlE = 0x05;
constexpr unsigned char kCtrlH = 0x08;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kDelete = 0x7F;

constexpr const char* kLineEnd = "\r\n";

// Cursor movement by n columns to the left ('D') or right ('C').
void Move(std::size_t columns, char direction, std::string& echo) {
  // Terminals take a count of 0 as 1, so a move over no columns must print nothing.
  if (columns == 0) return;
  echo.append("\x1b[").append(std::to_string(columns)).push_back(direction);
}

}  // namespace

std::string LineEditor::Line() const {
  std::string line;
  for (const auto& c : characters_) line.append(c);
  return line;
}

void LineEditor::Reset() {
  characters_.clear();
  cursor_ = 0;
  // A half-read sequence must not reach into the next line: after ESC "[" and a Reset, "D" is a
  // letter and not an arrow key.
  escape_ = Escape::kNone;
  escape_parameters_.clear();
  pending_.clear();
}

std::size_t LineEditor::WidthOf(std::size_t from, std::size_t to) const {
  std::size_t width = 0;
  for (std::size_t i = from; i < to; ++i) width += VisibleWidth(characters_[i]);
  return width;
}

void LineEditor::Insert(std::string character, std::string& echo) {
  characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                     std::move(character));
  ++cursor_;
  // The new character and everything after it, then back to the cursor.
  for (std::size_t i = cursor_ - 1; i < characters_.size(); ++i) echo.append(characters_[i]);
  Move(WidthOf(cursor_, characters_.size()), 'D', echo);
}

void LineEditor::Backspace(std::string& echo) {
  if (cursor_ == 0) return;
  MoveTo(cursor_ - 1, echo);
  DeleteForward(echo);
}

void LineEditor::DeleteForward(std::string& echo) {
  if (cursor_ == characters_.size()) return;
  // Measured before the erase, while the character is still there. A wide one frees two columns,
  // which takes two blanks and two more columns back.
  const std::size_t removed = VisibleWidth(characters_[cursor_]);
  characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(cursor_));
  // Redraw the rest, blank the freed columns, return to the cursor.
  for (std::size_t i = cursor_; i < characters_.size(); ++i) echo.append(characters_[i]);
  echo.append(removed, ' ');
  Move(WidthOf(cursor_, characters_.size()) + removed, 'D', echo);
}

void LineEditor::MoveTo(std::size_t position, std::string& echo) {
  // Positions count characters but the terminal moves by columns, so the width is summed from the
  // old cursor_ before it is overwritten.
  if (position < cursor_) Move(WidthOf(position, cursor_), 'D', echo);
  if (position > cursor_) Move(WidthOf(cursor_, position), 'C', echo);
  cursor_ = position;
}

// Handles a byte inside an escape sequence; `handled` is false when the
// byte ended the sequence abnormally and must be taken as ordinary input.
LineEditor::Event LineEditor::FeedEscape(unsigned char byte, std::string& echo, bool& handled) {
  handled = true;
  // A control byte cuts the sequence short and goes back to Feed, so Enter still ends the line
  // after a stray ESC, and a second ESC starts a new sequence.
  if (byte < 0x20 || byte == kDelete) {
    escape_ = Escape::kNone;
    handled = false;
    return Event::kNone;
  }
  switch (escape_) {
    case Escape::kStart:
      escape_parameters_.clear();
      // With any other byte after ESC the sequence is over and both are dropped, as in ESC "x".
      escape_ = byte == '[' ? Escape::kCsi : byte == 'O' ? Escape::kSs3 : Escape::kNone;
      return Event::kNone;
    case Escape::kCsi:
      if (byte >= 0x20 && byte <= 0x3F) {
        escape_parameters_.push_back(static_cast<char>(byte));
        return Event::kNone;
      }
      break;
    case Escape::kSs3:
    case Escape::kNone:
      break;
  }
  // Parameters mark a modified key: ESC "[1;5D" is consumed without moving the cursor, while ESC
  // "[D" moves it left.
  const bool plain = escape_ == Escape::kSs3 || escape_parameters_.empty();
  escape_ = Escape::kNone;
  if (byte == 'D' && plain) MoveTo(cursor_ == 0 ? 0 : cursor_ - 1, echo);
  if (byte == 'C' && plain) MoveTo(cursor_ == characters_.size() ? cursor_ : cursor_ + 1, echo);
  if (byte == 'H' && plain) MoveTo(0, echo);
  if (byte == 'F' && plain) MoveTo(characters_.size(), echo);
  if (byte == '~') {
    if (escape_parameters_ == "1" || escape_parameters_ == "7") MoveTo(0, echo);
    if (escape_parameters_ == "4" || escape_parameters_ == "8") MoveTo(characters_.size(), echo);
    if (escape_parameters_ == "3") DeleteForward(echo);
  }
  return Event::kNone;
}

LineEditor::Event LineEditor::Feed(unsigned char byte, std::string& echo) {
  if (escape_ != Escape::kNone) {
    bool handled = false;
    const Event event = FeedEscape(byte, echo, handled);
    if (handled) return event;
  }
  if (!pending_.empty()) {
    if ((byte & 0xC0) == 0x80) {
      pending_.push_back(static_cast<char>(byte));
      if (pending_.size() <
          core::utf8::LengthFromFirstByte(static_cast<unsigned char>(pending_[0]))) {
        return Event::kNone;
      }
      std::string character = std::move(pending_);
      // A moved-from string has unspecified contents, and the next byte is judged by whether
      // pending_ is empty.
      pending_.clear();
      // The first byte settled only the expected length; this rejects overlong forms and
      // surrogates such as ED A0 80, which are dropped whole.
      if (core::utf8::SequenceLength(character, 0) == character.size())
        Insert(std::move(character), echo);
      return Event::kNone;
    }
    pending_.clear();  // ill-formed: dropped, the byte counts on its own
  }

  switch (byte) {
    case kCtrlC:
      echo.append(kLineEnd);
      return Event::kInterrupt;
    case kCtrlD:
      if (!characters_.empty()) return Event::kNone;
      echo.append(kLineEnd);
      return Event::kEndOfInput;
    case kReturn:
    case kLineFeed:
      echo.append(kLineEnd);
      return Event::kLine;
    case kDelete:
    case kCtrlH:
      Backspace(echo);
      return Event::kNone;
    case kCtrlA:
      MoveTo(0, echo);
      return Event::kNone;
    case kCtrlE:
      MoveTo(characters_.size(), echo);
      return Event::kNone;
    case kEscape:
      escape_ = Escape::kStart;
      return Event::kNone;
    default:
      break;
  }
  if (byte < 0x20) return Event::kNone;
  // Delete, 0x7F, was taken by the switch, so what is inserted here is printable.
  if (byte < 0x80) {
    Insert(std::string(1, static_cast<char>(byte)), echo);
  } else if (core::utf8::LengthFromFirstByte(byte) != 0) {
    pending_.assign(1, static_cast<char>(byte));
  }
  return Event::kNone;
}

}  // namespace console
