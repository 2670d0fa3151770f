// Running RapidJSON's SAX reader over a text with the reference decoder's
// rules. Two things the reference decoder accepts are smoothed over before
// RapidJSON sees the text, each by rewriting bytes in place so that
// positions stay the same: escaped surrogates that do not form a pair (they
// read as U+FFFD) and numbers too large for RapidJSON's own conversion
// (handlers put their original text back, see Prepared::Number). Refused
// texts are described by the scanner of syntax.h in the reference decoder's
// words. Internal to the JSON layer.
#pragma once

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "cli/json/syntax.h"

namespace json {

struct Prepared {
  std::string text;  // the rewritten text, if anything changed
  bool changed = false;
  std::map<size_t, std::string> big_numbers;  // number ordinal -> original text

  // The text as a number's handler should see it: the original text of a
  // rewritten number, else RapidJSON's.
  std::string_view Number(size_t ordinal, std::string_view seen) const {
    if (big_numbers.empty()) return seen;
    const auto big = big_numbers.find(ordinal);
    return big != big_numbers.end() ? std::string_view(big->second) : seen;
  }
};

// The reference decoder's type error: "json: cannot unmarshal VALUE into Go
// value of type TYPE", or "... into Go struct field PATH of type TYPE" when
// the value fills a field (path: each key of the fields, outermost first,
// after a ".").
std::string TypeError(std::string_view value, std::string_view path, std::string_view type);

// The text made acceptable to RapidJSON; usually unchanged and not copied.
Prepared Prepare(std::string_view text);

// Feeds the prepared text to the handler (numbers as text, no recursion,
// first value only when first_only). Fails with the reference decoder's
// description of the first fault; succeeds when the text was read to its
// end without one. A handler that returns false fails the reading.
// terminated: a zero byte follows the text (a std::string's), so that the
// reader needs no check for the end at each byte and scans strings and
// white space many bytes at a time. Without kNumberTexts numbers reach the
// handler as values, which costs no copy; RapidJSON refuses the same
// numbers either way.
template <bool kNumberTexts = true, class Handler>
core::Status Read(std::string_view text, const Prepared& prepared, Handler& handler, bool first_only,
                 bool terminated) {
  const std::string_view input = prepared.changed ? std::string_view(prepared.text) : text;
  rapidjson::Reader reader;
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | (kNumberTexts ? rapidjson::kParseNumbersAsStringsFlag : 0);
  // RapidJSON takes a zero byte for the end of the input, whichever the
  // stream; the reference decoder refuses it, so a whole document must have
  // been read to the end.
  const auto parse = [&](auto&& stream) {
    const rapidjson::ParseResult result =
        first_only ? reader.Parse<kFlags | rapidjson::kParseStopWhenDoneFlag>(stream, handler)
                   : reader.Parse<kFlags>(stream, handler);
    return std::pair(result, stream.Tell());
  };
  const auto [result, read] = prepared.changed || terminated
                                  ? parse(rapidjson::StringStream(input.data()))
                                  : parse(rapidjson::MemoryStream(input.data(), input.size()));
  const bool complete = first_only || read == input.size();
  if (result && complete) return {};
  core::Status fault = first_only ? FirstSyntaxError(text) : WholeSyntaxError(text);
  if (fault.ok()) return core::Fail(rapidjson::GetParseError_En(result.Code()));
  return fault;
}

}  // namespace json
