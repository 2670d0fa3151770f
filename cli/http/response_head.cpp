#include "cli/http/response_head.h"

#include <limits>
#include <vector>

#include "cli/core/ascii.h"

namespace http {
namespace {

// The longest value of a field folded over several lines (obs-fold).
constexpr size_t kMaxFoldedValue = 4096;

enum class Fault {
  NeedMore,
  HeaderLimit,
  BadVersion,
  BadStatus,
  BadReason,
  BadField,
  BadValue,
  BadLineEnding,
  BadContentLength,
  MultipleContentLength,
  BadTransferEncoding,
};

core::Error failure(Fault fault) {
  const char* what = "";
  switch (fault) {
    case Fault::NeedMore:
      // The whole head was there: a reader that wants more found it malformed.
      return core::Fail("malformed HTTP response header");
    case Fault::HeaderLimit:
      return core::Fail("response header larger than 1 MiB");
    case Fault::BadVersion:
      what = "bad version";
      break;
    case Fault::BadStatus:
      what = "bad status";
      break;
    case Fault::BadReason:
      what = "bad reason";
      break;
    case Fault::BadField:
      what = "bad field";
      break;
    case Fault::BadValue:
      what = "bad value";
      break;
    case Fault::BadLineEnding:
      what = "bad line ending";
      break;
    case Fault::BadContentLength:
      what = "bad Content-Length";
      break;
    case Fault::MultipleContentLength:
      what = "multiple Content-Length";
      break;
    case Fault::BadTransferEncoding:
      what = "bad Transfer-Encoding";
      break;
  }
  return core::Fail(std::string("malformed HTTP response (") + what + ")");
}

bool isControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t') || b == 0x7f;
}

// The head with every line ending in CRLF, "HTTP/1.1 200" given the space
// before its empty reason, and control bytes of the reason masked as '?'
// (their original kept in `reason`), so that the strict reading below
// accepts what Go's client accepts.
struct Normalized {
  std::string text;
  std::optional<std::string> reason;
};

Normalized normalize(std::string_view block) {
  Normalized out;
  out.text.reserve(block.size() + block.size() / 8 + 4);
  bool first = true;
  while (!block.empty()) {
    size_t eol = block.find('\n');
    std::string_view line = block.substr(0, eol);
    block.remove_prefix(eol == std::string_view::npos ? block.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) {
      out.text.append(line).append("\r\n");
      continue;
    }
    first = false;
    const size_t start = out.text.size();
    out.text.append(line);
    const size_t codeAt = line.find(' ');
    const size_t reasonAt = codeAt == std::string_view::npos ? codeAt : line.find(' ', codeAt + 1);
    if (codeAt != std::string_view::npos && reasonAt == std::string_view::npos) {
      out.text.push_back(' ');
    } else if (reasonAt != std::string_view::npos) {
      bool masked = false;
      for (size_t i = reasonAt + 1; i < line.size(); ++i) {
        if (isControl(line[i])) {
          out.text[start + i] = '?';
          masked = true;
        }
      }
      if (masked) out.reason = std::string(line.substr(reasonAt + 1));
    }
    out.text.append("\r\n");
  }
  return out;
}

// Tokens of a comma-separated list with optional white space and empty
// elements. Strict: anything else makes the list invalid (nullopt).
// Lenient: the list ends where anything else starts.
std::optional<std::vector<std::string_view>> tokenList(std::string_view s, bool strict) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  bool needComma = false;
  for (;;) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    if (at == s.size()) return tokens;
    if (IsTokenChar(s[at])) {
      if (needComma) break;
      const size_t from = at;
      while (at < s.size() && IsTokenChar(s[at])) ++at;
      tokens.push_back(s.substr(from, at - from));
      needComma = true;
      continue;
    }
    if (s[at] != ',') break;
    needComma = false;
    ++at;
  }
  if (strict) return std::nullopt;
  return tokens;
}

std::optional<std::uint64_t> decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : s) {
    if (!core::ascii::IsDigit(c) || value > kMax / 10) return std::nullopt;
    value *= 10;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (kMax - value < digit) return std::nullopt;
    value += digit;
  }
  return value;
}

// A strict reader of the normalized head, position by position.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), last_(text.data() + text.size()) {}

  std::optional<Fault> StatusLine(ResponseHead& head, std::string_view& reason) {
    if (p_ + 8 > last_) return Fault::NeedMore;
    if (std::string_view(p_, 5) != "HTTP/" || !core::ascii::IsDigit(p_[5]) || p_[6] != '.' ||
        !core::ascii::IsDigit(p_[7])) {
      return Fault::BadVersion;
    }
    head.Version = 10 * (p_[5] - '0') + (p_[7] - '0');
    p_ += 8;
    if (head.Version < 10 || head.Version > 11) return Fault::BadVersion;
    if (p_ + 1 > last_) return Fault::NeedMore;
    if (*p_++ != ' ') return Fault::BadVersion;
    if (p_ + 4 > last_) return Fault::NeedMore;
    if (!core::ascii::IsDigit(p_[0]) || !core::ascii::IsDigit(p_[1]) ||
        !core::ascii::IsDigit(p_[2]))
      return Fault::BadStatus;
    head.StatusCode = 100 * (p_[0] - '0') + 10 * (p_[1] - '0') + (p_[2] - '0');
    if (p_[3] != ' ') return Fault::BadStatus;
    p_ += 4;
    const char* first = p_;
    const char* end = nullptr;
    if (auto fault = toLineEnd(end, Fault::BadReason)) return fault;
    reason = std::string_view(first, static_cast<size_t>(end - first));
    return std::nullopt;
  }

  // Each field until the blank line, handed to `take`.
  template <class Take>
  std::optional<Fault> Fields(Take take) {
    for (;;) {
      if (p_ + 2 > last_) return Fault::NeedMore;
      if (p_[0] == '\r') {
        if (p_[1] != '\n') return Fault::BadLineEnding;
        p_ += 2;
        return std::nullopt;
      }
      std::string_view name;
      std::string value;
      if (auto fault = field(name, value)) return fault;
      if (auto fault = take(name, value)) return fault;
    }
  }

 private:
  // Moves past the CRLF ending the current text; `end` is where the text
  // stopped. A control byte before it is `invalid`.
  std::optional<Fault> toLineEnd(const char*& end, Fault invalid) {
    for (;; ++p_) {
      if (p_ >= last_) return Fault::NeedMore;
      if (isControl(*p_)) break;
    }
    if (*p_ != '\r') return invalid;
    if (++p_ >= last_) return Fault::NeedMore;
    if (*p_++ != '\n') return Fault::BadLineEnding;
    end = p_ - 2;
    return std::nullopt;
  }

  void skipBlanks() {
    while (p_ + 1 <= last_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
  }

  // One line of a value, trailing blanks left out; `folded` when the next
  // line continues it.
  std::optional<Fault> valueLine(std::string_view& text, bool& folded) {
    skipBlanks();
    if (p_ + 1 > last_) return Fault::NeedMore;
    const char* first = p_;
    const char* end = nullptr;
    if (auto fault = toLineEnd(end, Fault::BadValue)) return fault;
    if (p_ + 1 > last_) return Fault::NeedMore;
    while (end != first && (end[-1] == ' ' || end[-1] == '\t')) --end;
    text = std::string_view(first, static_cast<size_t>(end - first));
    folded = *p_ == ' ' || *p_ == '\t';
    if (folded) ++p_;
    return std::nullopt;
  }

  std::optional<Fault> field(std::string_view& name, std::string& value) {
    const char* first = p_;
    if (p_ >= last_) return Fault::NeedMore;
    for (;;) {
      if (*p_ == ':') break;
      if (!IsTokenChar(*p_)) return Fault::BadField;
      if (++p_ >= last_) return Fault::NeedMore;
    }
    if (p_ == first) return Fault::BadField;
    name = std::string_view(first, static_cast<size_t>(p_ - first));
    ++p_;
    // Leading empty lines of a folded value count for nothing.
    std::string_view text;
    bool folded = false;
    do {
      if (auto fault = valueLine(text, folded)) return fault;
    } while (folded && text.empty());
    if (folded && text.size() > kMaxFoldedValue) return Fault::HeaderLimit;
    value.assign(text);
    while (folded) {
      if (auto fault = valueLine(text, folded)) return fault;
      if (text.empty()) continue;
      if (value.size() + 1 + text.size() > kMaxFoldedValue) return Fault::HeaderLimit;
      value.append(" ").append(text);
    }
    return std::nullopt;
  }

  const char* p_;
  const char* last_;
};

// The fields that decide how the body is framed, checked as they come.
std::optional<Fault> frame(ResponseHead& head, std::string_view name, std::string_view value) {
  if (core::ascii::EqualFold(name, "Connection") ||
      core::ascii::EqualFold(name, "Proxy-Connection")) {
    if (!tokenList(value, true)) return Fault::BadValue;
    return std::nullopt;
  }
  if (core::ascii::EqualFold(name, "Content-Length")) {
    if (head.Chunked) return Fault::BadContentLength;
    size_t unread = 1;
    for (char c : value) unread += c == ',';
    auto tokens = tokenList(value, true);
    if (!tokens || tokens->empty()) return Fault::BadContentLength;
    std::optional<std::uint64_t> length = head.ContentLength;
    for (std::string_view token : *tokens) {
      auto n = decimal(token);
      if (!n) return Fault::BadContentLength;
      --unread;
      if (length && *n != *length) return Fault::MultipleContentLength;
      length = n;
    }
    if (unread != 0) return Fault::BadContentLength;
    head.ContentLength = length;
    return std::nullopt;
  }
  if (core::ascii::EqualFold(name, "Transfer-Encoding")) {
    if (head.Chunked || head.ContentLength) return Fault::BadTransferEncoding;
    auto tokens = *tokenList(value, false);
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (!core::ascii::EqualFold(tokens[i], "chunked")) continue;
      head.Chunked = i + 1 == tokens.size();
      break;
    }
  }
  return std::nullopt;
}

}  // namespace

core::Result<ResponseHead> ParseResponseHead(std::string_view block) {
  const Normalized normalized = normalize(block);
  Reader reader(normalized.text);
  ResponseHead head;
  std::string_view reason;
  if (auto fault = reader.StatusLine(head, reason)) return failure(*fault);
  head.Status = std::to_string(head.StatusCode);
  if (normalized.reason) {
    head.Status += " " + *normalized.reason;
  } else if (!reason.empty()) {
    head.Status += " " + std::string(reason);
  }
  auto take = [&head](std::string_view name, std::string& value) -> std::optional<Fault> {
    if (auto fault = frame(head, name, value)) return fault;
    head.Fields.Add(name, std::move(value));
    return std::nullopt;
  };
  if (auto fault = reader.Fields(take)) return failure(*fault);
  return head;
}

}  // namespace http
