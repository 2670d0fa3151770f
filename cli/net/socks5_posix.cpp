// The SOCKS5 exchange over an Asio socket.
#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <string>

#include "cli/net/socks5.h"
#include "cli/net/socks5_exchange.h"

namespace net {
namespace {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

class SocketPeer : public Socks5Peer {
 public:
  explicit SocketPeer(tcp::socket& socket) : socket_(socket) {}
  core::Status Exchange(const std::string& out, unsigned char* in, size_t n) override {
    error_code ec;
    if (!out.empty()) asio::write(socket_, asio::buffer(out), ec);
    // Reads until n bytes are in or an error comes; after a failed write the read is skipped, so
    // ec still holds the write's error.
    if (!ec && n > 0) asio::read(socket_, asio::buffer(in, n), ec);
    if (!ec) return {};
    // exchange() looks for this kind to say that the proxy closed the connection.
    if (ec == asio::error::eof) return core::Fail(core::ErrorKind::kEndOfInput, "EOF");
    return core::Fail(IOFailure(ec));
  }

 private:
  tcp::socket& socket_;
};

}  // namespace

core::Status Socks5Connect(tcp::socket& socket, const Endpoint& to,
                           const std::optional<url::Userinfo>& login) {
  // Borrows the socket for this call; it is neither closed nor shut down here, even on failure.
  SocketPeer peer(socket);
  return Socks5Handshake(peer, to.host, to.port, login);
}

}  // namespace net
