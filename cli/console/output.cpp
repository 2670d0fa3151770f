/*
 * Gathers output in pending_ and passes it to the descriptor in large pieces, on a flush or at
 * destruction. Descriptor writes go through write(), whose first failure sets stopped_ for good.
 * After that nothing more is written, and drain() reports failure.
 */
#include "cli/console/output.h"

#include <string_view>

#include "cli/console/terminal.h"

namespace console {
namespace {

// Text collected before a write; larger pieces go out as they come.
constexpr std::size_t kPendingBytes = 64 * 1024;

}  // namespace

void OutputBuffer::write(std::string_view text) {
  if (stopped_ || text.empty()) return;
  const WriteOutcome outcome = WriteAll(fd_, text);
  if (outcome.written) return;
  stopped_ = true;
  if (!outcome.readerGone) failure_ = outcome.reason;
}

bool OutputBuffer::drain() {
  write(pending_);
  pending_.clear();
  return !stopped_;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_.push_back(traits_type::to_char_type(c));
  if (pending_.size() >= kPendingBytes && !drain()) return traits_type::eof();
  return stopped_ ? traits_type::eof() : c;
}

std::streamsize OutputBuffer::xsputn(const char* data, std::streamsize size) {
  const std::string_view text(data, static_cast<std::size_t>(size));
  if (pending_.size() + text.size() < kPendingBytes) {
    pending_.append(text);
  } else {
    // The pending text must go out first, or the larger piece would overtake it.
    drain();
    write(text);
  }
  return stopped_ ? 0 : size;
}

int OutputBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace console
