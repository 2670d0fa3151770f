/*
 * Checks JSON text one byte at a time without building values and puts the first fault into words.
 * Both functions at the end feed a fresh scanner in text order, then feed one extra space so that
 * a value still waiting for its next byte can finish. Each byte goes to the step for the current
 * state; when a nested value ends, the innermost entry of the stack decides which byte may follow.
 * The two functions differ in what counts: one treats bytes after the value as a fault, the other
 * stops as soon as the value has ended.
 */
#include "cli/json/syntax.h"

#include <string>
#include <vector>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/core/utf8.h"

namespace json {
namespace {

// A byte-at-a-time JSON scanner: a state per position, a stack of the open
// objects and arrays. It stops at the first byte that cannot continue.
class Scanner {
 public:
  // End says that the top-level value is over, even when the byte that showed it is itself out of
  // place. Callers that care about trailing text must look at error() as well.
  enum class Step { Continue, End, Error };

  // Feeds one byte.
  Step Feed(unsigned char c) {
    // A fault is final: later bytes are refused here, so the first message is kept.
    if (!error_.empty()) return Step::Error;
    // Once the top-level value is over, state_ is stale and must not be used, so this test comes
    // before Dispatch.
    if (end_top_) return EndTop(c);
    return Dispatch(c);
  }
  // Turns true at the closing bracket of an outermost object or array, but for a string, number or
  // literal not until the byte after it has been fed.
  bool EndTop() const { return end_top_; }
  const std::string& error() const { return error_; }

 private:
  // Where the scanner stands before the next byte. Int1 is an integer part that may take more
  // digits, Int0 a lone leading zero that may not; Dot, E and ESign still need a digit, while Dot0
  // and E0 have one and may end.
  enum class State {
    BeginValue,
    BeginValueOrEmpty,
    BeginStringOrEmpty,
    BeginString,
    EndValue,
    InString,
    InStringEsc,
    InStringEscU,
    Neg,
    Int1,
    Int0,
    Dot,
    Dot0,
    E,
    ESign,
    E0,
    Literal,  // inside true, false or null
  };
  // What the innermost open container is in the middle of. An object's entry flips from ObjectKey
  // to ObjectValue at the colon and back at the comma, so the stack grows with nesting and not
  // with members.
  enum class Parse { ObjectKey, ObjectValue, ArrayValue };

  static bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsDigit(unsigned char c) { return core::ascii::IsDigit(static_cast<char>(c)); }
  static bool IsHex(unsigned char c) { return core::ascii::IsHexDigit(static_cast<char>(c)); }

  // The byte as the reference shows it: in single quotes, escaped like %q.
  static std::string QuoteChar(unsigned char c) {
    // The two quote characters are written by hand because the delimiters differ: inside single
    // quotes it is ' that needs the backslash and " that does not.
    if (c == '\'') return "'\\''";
    if (c == '"') return "'\"'";
    std::string rune;
    core::utf8::Append(rune, c);  // the byte read as the code point of the same value
    const std::string quoted = core::Quote(rune);
    // Swaps the double quotes that Quote puts around the text for single ones.
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
  }

  Step Fail(unsigned char c, std::string_view context) {
    error_ = "invalid character " + QuoteChar(c) + " " + std::string(context);
    return Step::Error;
  }

  Step Push(unsigned char c, Parse p) {
    stack_.push_back(p);
    // The size is tested after the push, so kMaxDepth open containers are accepted and the next
    // one is refused at its opening bracket.
    if (stack_.size() > kMaxDepth) return Fail(c, "exceeded max depth");
    return Step::Continue;
  }

  Step Pop() {
    stack_.pop_back();
    // An empty stack means the bracket closed the outermost container, so the end is known at
    // once, without waiting for another byte.
    if (stack_.empty()) {
      end_top_ = true;
      return Step::End;
    }
    state_ = State::EndValue;
    return Step::Continue;
  }

  Step EndTop(unsigned char c) {
    // The result of Fail is dropped on purpose: the value before this byte is complete, so the
    // step is End and the fault shows in error_ alone. For "{} x" WholeSyntaxError reports the x,
    // while FirstSyntaxError has already returned at the brace.
    if (!IsSpace(c)) Fail(c, "after top-level value");
    return Step::End;
  }

  Step BeginValue(unsigned char c) {
    if (IsSpace(c)) return Step::Continue;
    switch (c) {
      case '{':
        state_ = State::BeginStringOrEmpty;
        return Push(c, Parse::ObjectKey);
      case '[':
        state_ = State::BeginValueOrEmpty;
        return Push(c, Parse::ArrayValue);
      case '"':
        state_ = State::InString;
        return Step::Continue;
      case '-':
        state_ = State::Neg;
        return Step::Continue;
      case '0':
        state_ = State::Int0;
        return Step::Continue;
      case 't':
        return StartLiteral("true");
      case 'f':
        return StartLiteral("false");
      case 'n':
        return StartLiteral("null");
    }
    if (c >= '1' && c <= '9') {
      state_ = State::Int1;
      return Step::Continue;
    }
    return Fail(c, "looking for beginning of value");
  }

  Step StartLiteral(std::string_view word) {
    literal_ = word;
    // The first letter was matched by the caller's switch, so comparison goes on from the second.
    // The view stays valid because each word passed in is a string literal.
    literal_pos_ = 1;
    state_ = State::Literal;
    return Step::Continue;
  }

  Step EndValue(unsigned char c) {
    // No open container: a top-level string, number or literal ended before this byte, which is
    // therefore judged as trailing text.
    if (stack_.empty()) {
      end_top_ = true;
      return EndTop(c);
    }
    if (IsSpace(c)) {
      // A number reaches this point with its number state still set. Without the change, the 2 in
      // "[1 2]" would be read as another digit of the 1 instead of being refused after an array
      // element.
      state_ = State::EndValue;
      return Step::Continue;
    }
    switch (stack_.back()) {
      case Parse::ObjectKey:
        if (c == ':') {
          stack_.back() = Parse::ObjectValue;
          state_ = State::BeginValue;
          return Step::Continue;
        }
        return Fail(c, "after object key");
      case Parse::ObjectValue:
        if (c == ',') {
          stack_.back() = Parse::ObjectKey;
          // BeginString, not BeginStringOrEmpty, so that a closing brace straight after a comma is
          // refused. The array case below uses BeginValue for the same reason.
          state_ = State::BeginString;
          return Step::Continue;
        }
        if (c == '}') return Pop();
        return Fail(c, "after object key:value pair");
      case Parse::ArrayValue:
        if (c == ',') {
          state_ = State::BeginValue;
          return Step::Continue;
        }
        if (c == ']') return Pop();
        return Fail(c, "after array element");
    }
    return Fail(c, "");
  }

  // One byte in the current state: structure here, strings and numbers in
  // their own steps.
  Step Dispatch(unsigned char c) {
    switch (state_) {
      case State::BeginValue:
        return BeginValue(c);
      case State::BeginValueOrEmpty:
        if (IsSpace(c)) return Step::Continue;
        if (c == ']') return EndValue(c);
        return BeginValue(c);
      case State::BeginStringOrEmpty:
        if (IsSpace(c)) return Step::Continue;
        if (c == '}') {
          // EndValue accepts a closing brace just when a key:value pair is complete, so an empty
          // object is passed off as one to be closed by the same path.
          stack_.back() = Parse::ObjectValue;
          return EndValue(c);
        }
        [[fallthrough]];
      case State::BeginString:
        if (IsSpace(c)) return Step::Continue;
        if (c == '"') {
          state_ = State::InString;
          return Step::Continue;
        }
        return Fail(c, "looking for beginning of object key string");
      case State::EndValue:
        return EndValue(c);
      case State::InString:
      case State::InStringEsc:
      case State::InStringEscU:
        return StringStep(c);
      case State::Literal:
        if (c != static_cast<unsigned char>(literal_[literal_pos_])) {
          return Fail(c, "in literal " + std::string(literal_) + " (expecting '" +
                             literal_[literal_pos_] + "')");
        }
        // After the last letter the literal still waits for the next byte, which EndValue then
        // judges. In "tru}" the brace arrives at position 3 and is reported as expecting 'e'.
        if (++literal_pos_ == literal_.size()) state_ = State::EndValue;
        return Step::Continue;
      default:
        return NumberStep(c);
    }
  }

  // Inside a string: its bytes, escapes and \u digits.
  Step StringStep(unsigned char c) {
    switch (state_) {
      case State::InString:
        if (c == '"') {
          state_ = State::EndValue;
        } else if (c == '\\') {
          state_ = State::InStringEsc;
        } else if (c < 0x20) {
          return Fail(c, "in string literal");
        }
        return Step::Continue;
      case State::InStringEsc:
        switch (c) {
          case 'b':
          case 'f':
          case 'n':
          case 'r':
          case 't':
          case '\\':
          case '/':
          case '"':
            state_ = State::InString;
            return Step::Continue;
          case 'u':
            state_ = State::InStringEscU;
            hex_digits_ = 0;
            return Step::Continue;
        }
        return Fail(c, "in string escape code");
      default:  // InStringEscU
        if (!IsHex(c)) return Fail(c, "in \\u hexadecimal character escape");
        // Four hex digits of any value are enough; surrogates are not paired up here.
        if (++hex_digits_ == 4) state_ = State::InString;
        return Step::Continue;
    }
  }

  // Inside a number: sign, integer part, fraction and exponent.
  Step NumberStep(unsigned char c) {
    switch (state_) {
      case State::Neg:
        if (c == '0') {
          state_ = State::Int0;
          return Step::Continue;
        }
        if (c >= '1' && c <= '9') {
          state_ = State::Int1;
          return Step::Continue;
        }
        return Fail(c, "in numeric literal");
      case State::Int1:
        if (IsDigit(c)) return Step::Continue;
        [[fallthrough]];
      case State::Int0:
        // A digit after a leading zero matches neither test and goes to EndValue, so "01" fails at
        // the 1 as text after the top-level value.
        if (c == '.') {
          state_ = State::Dot;
          return Step::Continue;
        }
        if (c == 'e' || c == 'E') {
          state_ = State::E;
          return Step::Continue;
        }
        // A number has no closing byte of its own. The byte that ends it may be a comma, bracket
        // or space that matters to the container, so it is handed on and not swallowed.
        return EndValue(c);
      case State::Dot:
        if (IsDigit(c)) {
          state_ = State::Dot0;
          return Step::Continue;
        }
        return Fail(c, "after decimal point in numeric literal");
      case State::Dot0:
        if (IsDigit(c)) return Step::Continue;
        if (c == 'e' || c == 'E') {
          state_ = State::E;
          return Step::Continue;
        }
        return EndValue(c);
      case State::E:
        if (c == '+' || c == '-') {
          state_ = State::ESign;
          return Step::Continue;
        }
        [[fallthrough]];
      case State::ESign:
        if (IsDigit(c)) {
          state_ = State::E0;
          return Step::Continue;
        }
        return Fail(c, "in exponent of numeric literal");
      case State::E0:
        if (IsDigit(c)) return Step::Continue;
        return EndValue(c);
      default:
        return Fail(c, "");
    }
  }

  State state_ = State::BeginValue;
  std::vector<Parse> stack_;
  bool end_top_ = false;
  std::string_view literal_;
  size_t literal_pos_ = 0;
  int hex_digits_ = 0;
  std::string error_;
};

}  // namespace

core::Status WholeSyntaxError(std::string_view text) {
  Scanner scanner;
  for (const char c : text) {
    scanner.Feed(static_cast<unsigned char>(c));
    // Tests the message and not the step, since a bad byte after the value comes back as End.
    if (!scanner.error().empty()) return core::Fail(scanner.error());
  }
  if (scanner.EndTop()) return {};
  // At the end, a value that a space would finish is complete; a space that
  // cannot continue it is the reported fault.
  scanner.Feed(' ');
  if (scanner.EndTop()) return {};
  // For "-" the space is refused inside the number, and that is the message; for an open string
  // the space is ordinary content, so the general message below is used.
  if (!scanner.error().empty()) return core::Fail(scanner.error());
  return core::Fail("unexpected end of JSON input");
}

core::Status FirstSyntaxError(std::string_view text) {
  Scanner scanner;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const Scanner::Step step = scanner.Feed(c);
    // Stops before error() is looked at, so in "12x" the x ends the number and is otherwise
    // ignored.
    if (step == Scanner::Step::End) return {};
    if (step == Scanner::Step::Error) return core::Fail(scanner.error());
    // A closed object or array ends the value without looking further.
    if (scanner.EndTop()) return {};
  }
  // Finishes a number, string or literal that runs up to the end of the text. Unlike in
  // WholeSyntaxError, a refusal of this space is not reported as such: "-" gives "unexpected EOF".
  if (scanner.Feed(' ') == Scanner::Step::End) return {};
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      return core::Fail(core::ErrorKind::kEndOfInput, "unexpected EOF");
    }
  }
  return core::Fail(core::ErrorKind::kEndOfInput, "EOF");
}

}  // namespace json
