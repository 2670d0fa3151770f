// Windows implementation of the host connection (Winsock).

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "cli/core/system_error.h"
#include "cli/rpc/loopback.h"

namespace rpc {

namespace {

// The system's text for a Winsock error, without its trailing line end.
std::string ErrorText(int error) {
  std::string text = core::WindowsErrorText(static_cast<unsigned long>(error));
  // The number stands in when the system has no text, so the message still tells errors apart.
  if (text.empty()) text = "Winsock error " + std::to_string(error);
  return text;
}

// Winsock is started once per process; the result of the first start is kept.
int StartWinsock() {
  // C++ runs this initialiser once, on the first call, and makes other threads wait for it. A
  // failed start is kept too, so later Dial calls report the same error without another attempt.
  static const int started = [] {
    WSADATA data;
    // WSAStartup returns its error code directly, which is why Dial hands this result to ErrorText
    // and does not ask WSAGetLastError.
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started;
}

SOCKET SocketOf(std::intptr_t fd) { return static_cast<SOCKET>(fd); }

}  // namespace

core::Result<std::unique_ptr<Connection>> Connection::Dial(std::string_view port_text) {
  std::string address = "127.0.0.1:" + std::string(port_text);
  uint16_t port = 0;
  if (!ParsePort(port_text, port)) return core::Fail("dial tcp " + address + ": invalid port");
  if (int error = StartWinsock(); error != 0) {
    return core::Fail("dial tcp " + address + ": socket: " + ErrorText(error));
  }
  // WSASocketW takes a flags argument, which plain socket lacks; the flag keeps child processes
  // from inheriting the handle.
  SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    return core::Fail("dial tcp " + address + ": socket: " + ErrorText(WSAGetLastError()));
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    // Read before closesocket, which may replace the last error.
    int error = WSAGetLastError();
    ::closesocket(s);
    return core::Fail("dial tcp " + address + ": connectex: " + ErrorText(error));
  }
  // The handle is stored as an integer so that the class has one layout on both platforms;
  // SocketOf turns it back for each call.
  return std::unique_ptr<Connection>(new Connection(static_cast<std::intptr_t>(s)));
}

Connection::~Connection() { ::closesocket(SocketOf(fd_)); }

core::Status Connection::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // send takes an int length; large writes go in pieces.
    int piece = bytes.size() > (1u << 30) ? (1 << 30) : static_cast<int>(bytes.size());
    // A piece is at most 1 GiB, so a 3 GiB write needs at least three sends. A send that takes
    // less than its piece only shortens the view, and the loop continues from there.
    int n = ::send(SocketOf(fd_), bytes.data(), piece, 0);
    if (n == SOCKET_ERROR) return core::Fail("write: " + ErrorText(WSAGetLastError()));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

core::Result<size_t> Connection::Read(char* dst, size_t n) {
  // recv takes an int length as well, so a larger request is cut to 1 GiB. That is within the
  // contract, as a read may return fewer than n bytes.
  int want = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
  int got = ::recv(SocketOf(fd_), dst, want, 0);
  if (got == SOCKET_ERROR) return core::Fail("read: " + ErrorText(WSAGetLastError()));
  return static_cast<size_t>(got);
}

}  // namespace rpc
