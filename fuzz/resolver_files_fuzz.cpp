// The resolver's settings files: the same bytes read as nsswitch.conf,
// resolv.conf and /etc/hosts (the last by c-ares, as look-ups read it: a
// name of digits and dots from the file alone, any other name through the
// files source). The order is one of the four, the settings stay in their
// ranges with one to three servers, and the look-up bound is finite.
#include <ares.h>
#include <netdb.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/net/ip_address.h"
#include "cli/net/resolver_conf.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

bool isAddress(std::string_view text) {
  const std::string address(text.substr(0, text.find('%')));
  std::array<unsigned char, 4> v4{};
  std::array<unsigned char, 16> v6{};
  return net::ParseIPv4(address, v4) || net::ParseIPv6(address, v6);
}

// Looks up `name` in a hosts file holding `text`.
void lookUpInHosts(std::string_view text, const std::string& name) {
  static const std::string path = [] {
    std::atexit([] { std::remove(("/tmp/kovo-hosts-fuzz-" + std::to_string(getpid())).c_str()); });
    return "/tmp/kovo-hosts-fuzz-" + std::to_string(getpid());
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static const int initialised = ares_library_init(ARES_LIB_INIT_ALL);
  Require(initialised == ARES_SUCCESS);
  ares_options options{};
  options.lookups = const_cast<char*>("f");
  options.hosts_path = const_cast<char*>(path.c_str());
  options.resolvconf_path = const_cast<char*>("");
  ares_channel_t* channel = nullptr;
  if (ares_init_options(&channel, &options,
                        ARES_OPT_LOOKUPS | ARES_OPT_HOSTS_FILE | ARES_OPT_RESOLVCONF) !=
      ARES_SUCCESS) {
    return;
  }
  for (int family : {AF_INET, AF_INET6}) {
    hostent* found = nullptr;
    if (ares_gethostbyname_file(channel, name.c_str(), family, &found) == ARES_SUCCESS) {
      Require(found->h_addrtype == family);
      ares_free_hostent(found);
    }
  }
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  ares_getaddrinfo(
      channel, name.c_str(), nullptr, &hints,
      [](void*, int, int, ares_addrinfo* result) { ares_freeaddrinfo(result); }, nullptr);
  ares_destroy(channel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string order = net::HostLookupOrder(text);
  Require(order == "fb" || order == "bf" || order == "f" || order == "b");
  const net::ResolvConf conf = net::ReadResolvConf(text, isAddress, "host.example.test");
  Require(!conf.servers.empty() && conf.servers.size() <= 3);
  for (const std::string& server : conf.servers) {
    Require(server.size() > 3 && server.compare(server.size() - 3, 3, ":53") == 0);
  }
  Require(conf.ndots >= 0 && conf.ndots <= 15);
  Require(conf.timeoutSeconds >= 1 && conf.timeoutSeconds <= 30);
  Require(conf.attempts >= 1 && conf.attempts <= 5);
  Require(net::LookUpBound(conf).count() > 0);
  // A name the file may hold: the second word of its first line.
  std::string name = "localhost";
  const std::string_view first = text.substr(0, text.find('\n'));
  if (size_t space = first.find(' '); space != std::string_view::npos) {
    name = std::string(first.substr(space + 1, first.find(' ', space + 1) - space - 1));
  }
  if (name.find('\0') == std::string::npos) lookUpInHosts(text, name);
  return 0;
}
