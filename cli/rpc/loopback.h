// TCP connections to the host's RPC server on 127.0.0.1 (POSIX sockets).
// Reads block until data or the end of the stream arrives; the end is a
// value (0 bytes), never a hang. Writes never raise SIGPIPE.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/rpc/gob_decoder.h"

namespace rpc {

class Connection : public gob::Reader {
 public:
  // Connects to 127.0.0.1:port; failures read like
  // "dial tcp 127.0.0.1:PORT: connect: connection refused".
  static core::Result<std::unique_ptr<Connection>> Dial(std::string_view port);

  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  core::Status WriteAll(std::string_view bytes);
  core::Result<size_t> Read(char* dst, size_t n) override;

 private:
  explicit Connection(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace rpc
