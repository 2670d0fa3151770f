// Standard output as the plugin writes to it: a stream buffer over the
// descriptor that keeps the first failed write and drops everything after
// it, so that a report is either written whole or known as not written, and
// tells a reader that went away (which is no failure of the plugin's) from
// any other failure (a full disk, a closed descriptor, an I/O error).
#pragma once

#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace console {

class OutputBuffer final : public std::streambuf {
 public:
  explicit OutputBuffer(int fd) : fd_(fd) {}
  ~OutputBuffer() override { sync(); }

  // Why output was lost, once a write failed other than for a reader that
  // went away: "no space left on device".
  const std::optional<std::string>& Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  // Writes what is pending; false once any write has failed.
  bool drain();
  void write(std::string_view text);

  int fd_;
  std::string pending_;
  bool stopped_ = false;
  std::optional<std::string> failure_;
};

}  // namespace console
