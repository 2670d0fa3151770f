// POSIX implementation of the host connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "cli/core/system_error.h"
#include "cli/rpc/loopback.h"

namespace rpc {

namespace {

// A TCP socket closed on exec whose writes never raise SIGPIPE (macOS has no
// SOCK_CLOEXEC or MSG_NOSIGNAL: the socket carries both as options instead).
int StreamSocket() {
#ifdef __APPLE__
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return fd;
  int on = 1;
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) {
    // close may change errno, so the failing call's value is saved and put back for Dial, which
    // reads errno after a negative result.
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
#else
  // The flag sets close-on-exec in the same step that creates the socket.
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

#ifdef __APPLE__
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on the socket
#else
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

}  // namespace

core::Result<std::unique_ptr<Connection>> Connection::Dial(std::string_view port_text) {
  std::string address = "127.0.0.1:" + std::string(port_text);
  uint16_t port = 0;
  // The text is checked before a socket exists, so this return has nothing to close.
  if (!ParsePort(port_text, port)) return core::Fail("dial tcp " + address + ": invalid port");
  int fd = StreamSocket();
  if (fd < 0) return core::Fail("dial tcp " + address + ": socket: " + core::ErrnoText(errno));
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  // Port and address are stored in network byte order: port 8080, 0x1f90, becomes the bytes 1f 90.
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, since close may overwrite the reason connect failed.
    int error = errno;
    ::close(fd);
    return core::Fail("dial tcp " + address + ": connect: " + core::ErrnoText(error));
  }
  // The Connection owns the descriptor from here and closes it in its destructor. The constructor
  // is private, so std::make_unique could not call it.
  return std::unique_ptr<Connection>(new Connection(fd));
}

Connection::~Connection() { ::close(static_cast<int>(fd_)); }

core::Status Connection::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(static_cast<int>(fd_), bytes.data(), bytes.size(), kSendFlags);
    if (n < 0) {
      // An interrupted send took no bytes, so the same ones are offered again.
      if (errno == EINTR) continue;
      return core::Fail("write: " + core::ErrnoText(errno));
    }
    // send may accept only part: if it takes 4 of 10 bytes, the loop goes on with the other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

core::Result<size_t> Connection::Read(char* dst, size_t n) {
  for (;;) {
    ssize_t got = ::recv(static_cast<int>(fd_), dst, n, 0);
    // Fewer than n bytes is a normal result, so a caller that needs more has to read again. Since
    // 0 stands for the end of the stream, n should be above 0: a zero-length request gives 0 as
    // well.
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return core::Fail("read: " + core::ErrnoText(errno));
  }
}

}  // namespace rpc
