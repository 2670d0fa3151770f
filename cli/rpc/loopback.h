// TCP connections to the host's RPC server on 127.0.0.1 (POSIX sockets, or
// Winsock on Windows). Reads block until data or the end of the stream
// arrives; the end is a value (0 bytes), never a hang. Writes never raise
// SIGPIPE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/rpc/gob_decoder.h"

namespace rpc {

// The port of the host's address: 1 to 5 digits, at most 65535.
bool ParsePort(std::string_view text, uint16_t& port);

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
  // A file descriptor, or a SOCKET on Windows.
  explicit Connection(std::intptr_t fd) : fd_(fd) {}
  std::intptr_t fd_;
};

}  // namespace rpc
