// SOCKS5 replies: the input's first byte chooses a login or none and an
// address or a name to reach, the rest is all the proxy ever says. Every
// outcome is success or a failure that says "SOCKS5: ".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/net/socks5_exchange.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

class Replies : public net::Socks5Peer {
 public:
  explicit Replies(std::string_view bytes) : bytes_(bytes) {}
  core::Status Exchange(const std::string&, unsigned char* in, size_t n) override {
    if (bytes_.size() < n) return core::Fail(core::ErrorKind::kEndOfInput, "EOF");
    std::memcpy(in, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return {};
  }

 private:
  std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  Replies proxy(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::optional<url::Userinfo> login;
  if (choice & 1) {
    login.emplace();
    login->username = "ada";
    login->password = "secret";
  }
  static const char* const hosts[] = {"api.example.test", "127.0.0.1", "::1", "fe80::1%eth0"};
  auto done = net::Socks5Handshake(proxy, hosts[(choice >> 1) % 4], "8443", login);
  if (!done.ok()) Require(done.error().message.rfind("SOCKS5: ", 0) == 0);
  return 0;
}
