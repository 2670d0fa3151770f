// Name lookups by c-ares, bounded as Go's resolver bounds them: /etc/hosts
// and DNS in the files/dns order of nsswitch.conf, and resolv.conf's first
// three servers, search list, ndots, time-out and attempts, all read here and
// handed to c-ares explicitly, so that its own readings (`retry:`,
// `retrans:`, RES_OPTIONS, LOCALDOMAIN, CARES_HOSTS) change nothing. Each try
// waits the time-out, never longer; a deadline of our own ends the wait at
// the bound in any case. No C library resolver function is called, so no NSS
// module is ever loaded.
#include <ares.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/system/error_code.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "cli/core/system_error.h"
#include "cli/net/domain_name.h"
#include "cli/net/resolver.h"
#include "cli/net/resolver_conf.h"

namespace net {
namespace {

using boost::asio::ip::address;
using Clock = std::chrono::steady_clock;

constexpr const char* kNSSwitch = "/etc/nsswitch.conf";
constexpr const char* kResolvConf = "/etc/resolv.conf";
constexpr const char* kHosts = "/etc/hosts";

// A file's text; nothing when it cannot be read.
std::optional<std::string> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isAddress(std::string_view text) {
  boost::system::error_code bad;
  boost::asio::ip::make_address(std::string(text), bad);
  return !bad;
}

std::string hostname() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// One channel per lookup: the settings are read afresh each time. The
// sockets c-ares wants watched are kept as it reports them.
class Channel {
 public:
  ~Channel() {
    if (channel_ != nullptr) ares_destroy(channel_);
  }
  ares_channel_t* get() const { return channel_; }
  const std::map<ares_socket_t, unsigned>& sockets() const { return sockets_; }
  // Whether an exchange over TCP failed: the answer to a truncated reply
  // came cut short or malformed (c-ares reports it as a time-out).
  bool streamFailed() const { return streamFailed_; }

  core::Status Open(std::string lookups, const ResolvConf& conf) {
    static const int initialised = ares_library_init(ARES_LIB_INIT_ALL);
    if (initialised != ARES_SUCCESS) return core::Fail(ares_strerror(initialised));
    lookups_ = std::move(lookups);
    for (const std::string& domain : conf.search) domains_.push_back(domain.c_str());
    ares_options options{};
    int mask = ARES_OPT_LOOKUPS | ARES_OPT_FLAGS | ARES_OPT_TIMEOUTMS | ARES_OPT_MAXTIMEOUTMS |
               ARES_OPT_TRIES | ARES_OPT_NDOTS | ARES_OPT_DOMAINS | ARES_OPT_NOROTATE |
               ARES_OPT_RESOLVCONF | ARES_OPT_HOSTS_FILE | ARES_OPT_QUERY_CACHE |
               ARES_OPT_SERVER_FAILOVER | ARES_OPT_SOCK_STATE_CB;
    options.lookups = lookups_.data();
    // HOSTALIASES is not a setting of this system's resolver; EDNS(0) as Go
    // asks. The servers replace c-ares' default once it is made.
    options.flags = ARES_FLAG_NOALIASES | ARES_FLAG_EDNS;
    // The same wait for every try: without a maximum c-ares doubles it each round.
    options.timeout = conf.timeoutSeconds * 1000;
    options.maxtimeout = options.timeout;
    options.tries = conf.attempts;
    options.ndots = conf.ndots;
    options.domains = const_cast<char**>(domains_.data());
    options.ndomains = static_cast<int>(domains_.size());
    // resolv.conf has been read here; c-ares is given a name that is no file.
    options.resolvconf_path = const_cast<char*>("");
    options.hosts_path = const_cast<char*>(kHosts);
    options.qcache_max_ttl = 0;
    // No extra probes of a server that failed earlier in this lookup.
    options.server_failover_opts.retry_chance = 0;
    options.server_failover_opts.retry_delay = 0;
    options.sock_state_cb = &Channel::socketState;
    options.sock_state_cb_data = this;
    int status = ares_init_options(&channel_, &options, mask);
    if (status != ARES_SUCCESS) {
      channel_ = nullptr;
      return core::Fail(ares_strerror(status));
    }
    ares_set_server_state_callback(channel_, &Channel::serverState, this);
    std::string csv;
    for (const std::string& server : conf.servers) csv += (csv.empty() ? "" : ",") + server;
    status = ares_set_servers_ports_csv(channel_, csv.c_str());
    if (status != ARES_SUCCESS) return core::Fail(ares_strerror(status));
    return {};
  }

 private:
  static void socketState(void* data, ares_socket_t fd, int readable, int writable) {
    auto* self = static_cast<Channel*>(data);
    unsigned events = 0;
    if (readable) events |= ARES_FD_EVENT_READ;
    if (writable) events |= ARES_FD_EVENT_WRITE;
    if (events == 0) {
      self->sockets_.erase(fd);
    } else {
      self->sockets_[fd] = events;
    }
  }

  static void serverState(const char* /*server*/, ares_bool_t success, int flags, void* data) {
    if (!success && (flags & ARES_SERV_STATE_TCP) != 0)
      static_cast<Channel*>(data)->streamFailed_ = true;
  }

  ares_channel_t* channel_ = nullptr;
  bool streamFailed_ = false;
  std::string lookups_;
  std::vector<const char*> domains_;
  std::map<ares_socket_t, unsigned> sockets_;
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

// Runs the channel until the lookup has answered or the deadline has
// passed; then the lookup is cancelled and reads as timed out.
void wait(const Channel& channel, Answer& answer, Clock::time_point deadline) {
  while (!answer.done) {
    const auto now = Clock::now();
    if (now >= deadline) {
      ares_cancel(channel.get());
      answer.done = true;
      answer.status = ARES_ETIMEOUT;
      return;
    }
    std::vector<pollfd> fds;
    for (const auto& [fd, events] : channel.sockets()) {
      short want = 0;
      if (events & ARES_FD_EVENT_READ) want |= POLLIN;
      if (events & ARES_FD_EVENT_WRITE) want |= POLLOUT;
      fds.push_back(pollfd{fd, want, 0});
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    timeval max{static_cast<time_t>(left.count() / 1000),
                static_cast<suseconds_t>(left.count() % 1000 * 1000)};
    timeval tv{};
    timeval* next = ares_timeout(channel.get(), &max, &tv);
    int ms = static_cast<int>(next->tv_sec * 1000 + (next->tv_usec + 999) / 1000);
    int ready = poll(fds.data(), fds.size(), ms);
    if (ready < 0 && errno == EINTR) continue;
    std::vector<ares_fd_events_t> events;
    for (const pollfd& p : fds) {
      unsigned e = 0;
      if (p.revents & (POLLIN | POLLERR | POLLHUP)) e |= ARES_FD_EVENT_READ;
      if (p.revents & POLLOUT) e |= ARES_FD_EVENT_WRITE;
      if (e != 0) events.push_back(ares_fd_events_t{p.fd, e});
    }
    // Also acts on the time-outs that have come due.
    ares_process_fds(channel.get(), events.data(), events.size(), ARES_PROCESS_FLAG_NONE);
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
    default:
      return core::InSentence(ares_strerror(status));
  }
}

// A name that is no domain name in the hosts file alone, as Go looks it up:
// digits and dots ("010.0.0.1", "127.1"), which c-ares' getaddrinfo would
// read as an address of its own, or an address written in a way no reader
// agrees on ("::ffff:0127.0.0.2"). DNS is never asked about such a name.
core::Result<std::vector<address>> lookUpInHostsFile(const std::string& name,
                                                     const std::string& lookups,
                                                     const ResolvConf& conf) {
  std::vector<address> addresses;
  Channel channel;
  if (lookups.find('f') != std::string::npos && channel.Open("f", conf).ok()) {
    // The file's names match with or without the final dot.
    std::string bare = name;
    if (bare.size() > 1 && bare.back() == '.') bare.pop_back();
    for (int family : {AF_INET, AF_INET6}) {
      hostent* found = nullptr;
      if (ares_gethostbyname_file(channel.get(), bare.c_str(), family, &found) != ARES_SUCCESS) {
        continue;
      }
      for (char** a = found->h_addr_list; *a != nullptr; ++a) {
        if (family == AF_INET) {
          boost::asio::ip::address_v4::bytes_type bytes;
          std::memcpy(bytes.data(), *a, bytes.size());
          addresses.emplace_back(boost::asio::ip::address_v4(bytes));
        } else {
          boost::asio::ip::address_v6::bytes_type bytes;
          std::memcpy(bytes.data(), *a, bytes.size());
          addresses.emplace_back(boost::asio::ip::address_v6(bytes));
        }
      }
      ares_free_hostent(found);
    }
  }
  if (addresses.empty()) return core::Fail("lookup " + name + ": " + cause(ARES_ENOTFOUND));
  return addresses;
}

}  // namespace

core::Result<std::vector<address>> LookUpName(const std::string& name) {
  const std::string lookups = HostLookupOrder(readFile(kNSSwitch));
  const ResolvConf conf = ReadResolvConf(readFile(kResolvConf), isAddress, hostname());
  if (!IsDomainName(name)) return lookUpInHostsFile(name, lookups, conf);
  const auto deadline = Clock::now() + LookUpBound(conf) + std::chrono::milliseconds(500);
  Channel channel;
  if (auto opened = channel.Open(lookups, conf); !opened.ok()) {
    return core::Fail("lookup " + name + ": " + opened.error().message);
  }
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  Answer answer;
  ares_getaddrinfo(channel.get(), name.c_str(), nullptr, &hints, collect, &answer);
  wait(channel, answer, deadline);
  if (answer.status == ARES_SUCCESS && !answer.addresses.empty())
    return std::move(answer.addresses);
  // Without DNS among the sources no server was asked, whatever c-ares says.
  const bool dns = lookups.find('b') != std::string::npos;
  int status = answer.status == ARES_SUCCESS || !dns ? ARES_ENOTFOUND : answer.status;
  if (status == ARES_ETIMEOUT && channel.streamFailed()) status = ARES_EBADRESP;
  // A server that answered is named as the first; when none did, the last
  // one asked, as Go names them.
  std::string server;
  if (dns && status != ARES_EBADNAME) {
    server = status == ARES_ENOTFOUND || status == ARES_ENODATA ? conf.servers.front()
                                                                : conf.servers.back();
  }
  return core::Fail("lookup " + name + (server.empty() ? "" : " on " + server) + ": " +
                    cause(status));
}

}  // namespace net
