// Failures as values: a Result holds either a value or an Error with a
// message and a kind. Layers add their context with Wrap ("context:
// cause"); nothing in the plugin throws across a layer. Callers that must
// tell failures apart look at the kind, never at the message.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace core {

// What a failure is, for the few callers that act on it.
enum class ErrorKind {
  kFailure,        // nothing more than its message
  kEndOfInput,     // the input ended before a value or inside one ("EOF", "unexpected EOF")
  kHelpRequested,  // the user asked for help, which has been written
  kV2Off,          // Cloud Foundry API v2 is switched off or removed
  kBadEscape,      // a "%" in a URL not followed by two hex digits
};

// A failure carrying the text the user will eventually read.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kFailure;
};

// Prefixes "context: " to the cause's message; the cause's kind is kept,
// since the failure is still what it was.
inline Error Wrap(std::string_view context, const Error& cause) {
  std::string text;
  text.reserve(context.size() + 2 + cause.message.size());
  text.append(context).append(": ").append(cause.message);
  return Error{std::move(text), cause.kind};
}

inline Error Fail(std::string message) { return Error{std::move(message)}; }

inline Error Fail(ErrorKind kind, std::string message) { return Error{std::move(message), kind}; }

// A value of T, or an Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success without a value, or an Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace core
