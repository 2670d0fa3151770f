// Name lookups by c-ares: /etc/hosts and DNS as /etc/resolv.conf says, in
// the files/dns order of nsswitch.conf read here (c-ares' own reading takes
// systemd's `resolve` module for DNS), and resolv.conf's time-out and
// attempts read here too (c-ares 1.18 reads neither). No C library resolver
// function is called, so no NSS module is ever loaded.
#include <ares.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "cli/net/resolver.h"
#include "cli/net/resolver_conf.h"

namespace net {
namespace {

using boost::asio::ip::address;

constexpr const char* kNSSwitch = "/etc/nsswitch.conf";
constexpr const char* kResolvConf = "/etc/resolv.conf";

// A file's text; nothing when it cannot be read.
std::optional<std::string> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One channel per lookup: the settings are read afresh each time.
class Channel {
 public:
  ~Channel() {
    if (channel_ != nullptr) ares_destroy(channel_);
  }
  ares_channel get() const { return channel_; }

  core::Status Open(std::string lookups) {
    static const int initialised = ares_library_init(ARES_LIB_INIT_ALL);
    if (initialised != ARES_SUCCESS) return core::Fail(ares_strerror(initialised));
    lookups_ = std::move(lookups);
    ares_options options{};
    int mask = ARES_OPT_LOOKUPS | ARES_OPT_FLAGS;
    options.lookups = lookups_.data();
    // HOSTALIASES is not a setting of this system's resolver.
    options.flags = ARES_FLAG_NOALIASES;
    if (auto text = readFile(kResolvConf)) {
      ResolvOptions set = ReadResolvOptions(*text);
      if (set.timeoutSeconds) {
        options.timeout = *set.timeoutSeconds * 1000;
        mask |= ARES_OPT_TIMEOUTMS;
      }
      if (set.attempts) {
        options.tries = *set.attempts;
        mask |= ARES_OPT_TRIES;
      }
    }
    int status = ares_init_options(&channel_, &options, mask);
    if (status != ARES_SUCCESS) {
      channel_ = nullptr;
      return core::Fail(ares_strerror(status));
    }
    return {};
  }

  // The first server asked, as "10.0.0.2:53" or "[fd00::2]:53".
  std::string firstServer() const {
    ares_addr_port_node* servers = nullptr;
    if (ares_get_servers_ports(channel_, &servers) != ARES_SUCCESS || servers == nullptr) return "";
    std::string text;
    char buffer[64] = {};
    int port = servers->udp_port != 0 ? servers->udp_port : 53;
    if (servers->family == AF_INET6 &&
        ares_inet_ntop(AF_INET6, &servers->addr.addr6, buffer, sizeof buffer) != nullptr) {
      text = "[" + std::string(buffer) + "]:" + std::to_string(port);
    } else if (servers->family == AF_INET &&
               ares_inet_ntop(AF_INET, &servers->addr.addr4, buffer, sizeof buffer) != nullptr) {
      text = std::string(buffer) + ":" + std::to_string(port);
    }
    ares_free_data(servers);
    return text;
  }

 private:
  ares_channel channel_ = nullptr;
  std::string lookups_;
};

struct Answer {
  bool done = false;
  int status = ARES_SUCCESS;
  std::vector<address> addresses;
};

void collect(void* arg, int status, int /*timeouts*/, ares_addrinfo* result) {
  auto* answer = static_cast<Answer*>(arg);
  answer->done = true;
  answer->status = status;
  if (result == nullptr) return;
  for (ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
    if (node->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(node->ai_addr);
      boost::asio::ip::address_v4::bytes_type bytes;
      std::memcpy(bytes.data(), &in->sin_addr, bytes.size());
      answer->addresses.emplace_back(boost::asio::ip::address_v4(bytes));
    } else if (node->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(node->ai_addr);
      boost::asio::ip::address_v6::bytes_type bytes;
      std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
      answer->addresses.emplace_back(boost::asio::ip::address_v6(bytes, in6->sin6_scope_id));
    }
  }
  ares_freeaddrinfo(result);
}

// Runs the channel until the lookup has answered: waits on its sockets for
// as long as c-ares' own time-outs allow.
void wait(ares_channel channel, const Answer& answer) {
  while (!answer.done) {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
    pollfd fds[ARES_GETSOCK_MAXNUM];
    nfds_t count = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
      short events = 0;
      if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
      if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
      if (events != 0) fds[count++] = pollfd{sockets[i], events, 0};
    }
    timeval tv{};
    timeval* left = ares_timeout(channel, nullptr, &tv);
    int ms =
        left == nullptr ? -1 : static_cast<int>(left->tv_sec * 1000 + (left->tv_usec + 999) / 1000);
    int ready = poll(fds, count, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Time-outs (and a poll failure) are c-ares' to act on.
      ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      const short r = fds[i].revents;
      if (r == 0) continue;
      ares_socket_t readable = (r & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD;
      ares_socket_t writable = (r & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD;
      ares_process_fd(channel, readable, writable);
    }
  }
}

// Go's words for a failed lookup.
std::string cause(int status) {
  switch (status) {
    case ARES_ENOTFOUND:
    case ARES_ENODATA:
    case ARES_EBADNAME:
      return "no such host";
    case ARES_ETIMEOUT:
      return "i/o timeout";
    case ARES_ECONNREFUSED:
      return "connection refused";
    case ARES_ESERVFAIL:
    case ARES_EFORMERR:
    case ARES_ENOTIMP:
    case ARES_EREFUSED:
    case ARES_EBADRESP:
      return "server misbehaving";
    default: {
      std::string text = ares_strerror(status);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] + 32);
      return text;
    }
  }
}

}  // namespace

core::Result<std::vector<address>> LookUpName(const std::string& name) {
  const std::string lookups = HostLookupOrder(readFile(kNSSwitch));
  Channel channel;
  if (auto opened = channel.Open(lookups); !opened.ok()) {
    return core::Fail("lookup " + name + ": " + opened.error().message);
  }
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  Answer answer;
  ares_getaddrinfo(channel.get(), name.c_str(), nullptr, &hints, collect, &answer);
  wait(channel.get(), answer);
  if (answer.status == ARES_SUCCESS && !answer.addresses.empty())
    return std::move(answer.addresses);
  // Without DNS among the sources no server was asked, whatever c-ares says
  // (it reports a name missing from the hosts file as a refused connection).
  const bool dns = lookups.find('b') != std::string::npos;
  int status = answer.status == ARES_SUCCESS || !dns ? ARES_ENOTFOUND : answer.status;
  std::string server = dns && status != ARES_EBADNAME ? channel.firstServer() : "";
  return core::Fail("lookup " + name + (server.empty() ? "" : " on " + server) + ": " +
                    cause(status));
}

}  // namespace net
