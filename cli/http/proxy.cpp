#include "cli/http/proxy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/net/ip_address.h"
#include "cli/url/port.h"

namespace http {
namespace {

// A proxy URL, nothing when the value is empty, or why it does not parse.
std::optional<core::Result<std::string>> parseProxy(const std::string& value) {
  if (value.empty()) return std::nullopt;
  auto parsed = url::ParseShown(value);
  // "host:port" is an http proxy; a value that names its scheme is taken as written.
  const bool schemeNamed = value.find("://") != std::string::npos;
  if (!schemeNamed && (!parsed.ok() || (parsed->Scheme != "http" && parsed->Scheme != "https" &&
                                        parsed->Scheme != "socks5"))) {
    auto withScheme = url::Parse("http://" + value);
    if (withScheme.ok()) return withScheme->String();
  }
  if (!parsed.ok()) {
    return core::Wrap("invalid proxy address " + core::Quote(url::ShownText(value)),
                      parsed.error());
  }
  // Names are resolved on the proxy's side, as "socks5h" says.
  if (parsed->Scheme == "socks5") parsed->Scheme = "socks5h";
  return parsed->String();
}

// Splits "host:port" or "[v6]:port"; false when there is no port part.
bool splitHostPort(const std::string& text, std::string& host, std::string& port) {
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    return true;
  }
  auto colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  return true;
}

}  // namespace

std::optional<ProxySelector::Address> ProxySelector::parseIP(const std::string& text) {
  Address a;
  std::array<unsigned char, 4> v4{};
  if (net::ParseIPv4(text, v4)) {
    a.v4 = true;
    a.bytes[10] = a.bytes[11] = 0xff;
    std::memcpy(a.bytes.data() + 12, v4.data(), 4);
    return a;
  }
  if (text.find('%') == std::string::npos && net::ParseIPv6(text, a.bytes)) {
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    a.v4 = std::memcmp(a.bytes.data(), mapped, 12) == 0;
    return a;
  }
  return std::nullopt;
}

ProxySelector::ProxySelector(const ProxyConfig& config)
    : httpProxy_(parseProxy(config.HTTPProxy)), httpsProxy_(parseProxy(config.HTTPSProxy)) {
  std::string_view rest = config.NoProxy;
  while (!all_) {
    auto comma = rest.find(',');
    addNoProxyEntry(core::ascii::ToLower(core::ascii::Trim(rest.substr(0, comma))));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

void ProxySelector::addNoProxyEntry(std::string entry) {
  if (entry.empty()) return;
  if (entry == "*") {
    all_ = true;
    return;
  }
  // An address range.
  if (auto slash = entry.find('/'); slash != std::string::npos) {
    auto ip = parseIP(entry.substr(0, slash));
    std::string bits = entry.substr(slash + 1);
    int max = ip && ip->v4 && entry.find(':') == std::string::npos ? 32 : 128;
    if (ip && !bits.empty() && bits.size() <= 3 &&
        std::all_of(bits.begin(), bits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      int prefix = std::atoi(bits.c_str());
      if (prefix <= max) {
        ipRules_.push_back(IPRule{*ip, max == 32 ? prefix + 96 : prefix, ""});
        return;
      }
    }
  }
  std::string host, port;
  if (splitHostPort(entry, host, port)) {
    if (host.empty()) return;
  } else {
    host = entry;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
  }
  if (auto ip = parseIP(host)) {
    ipRules_.push_back(IPRule{*ip, -1, port});
    return;
  }
  if (host.empty()) return;
  if (host.rfind("*.", 0) == 0) host.erase(0, 1);
  bool matchHost = host.front() != '.';
  if (matchHost) host.insert(0, ".");
  domainRules_.push_back(DomainRule{host, port, matchHost});
}

bool ProxySelector::direct(const std::string& rawHost, const std::string& port) const {
  if (rawHost == "localhost") return true;
  auto ip = parseIP(rawHost);
  if (ip) {
    bool loopback = ip->v4 ? ip->bytes[12] == 127
                           : std::all_of(ip->bytes.begin(), ip->bytes.end() - 1,
                                         [](unsigned char b) { return b == 0; }) &&
                                 ip->bytes[15] == 1;
    if (loopback) return true;
  }
  if (all_) return true;
  std::string host = core::ascii::ToLower(core::ascii::Trim(rawHost));
  if (ip) {
    for (const auto& rule : ipRules_) {
      if (rule.prefix < 0) {
        if (rule.ip.bytes == ip->bytes && (rule.port.empty() || rule.port == port)) return true;
        continue;
      }
      // A v6 range never holds a v4 address; a v4 range compares the mapped form.
      if (!rule.ip.v4 && ip->v4) continue;
      int bits = rule.prefix;
      bool match = true;
      for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
        if ((rule.ip.bytes[i] & mask) != (ip->bytes[i] & mask)) {
          match = false;
          break;
        }
      }
      if (match) return true;
    }
  }
  for (const auto& rule : domainRules_) {
    bool suffix =
        host.size() >= rule.suffix.size() &&
        host.compare(host.size() - rule.suffix.size(), rule.suffix.size(), rule.suffix) == 0;
    if (suffix || (rule.matchHost && host == std::string_view(rule.suffix).substr(1))) {
      if (rule.port.empty() || rule.port == port) return true;
    }
  }
  return false;
}

core::Result<std::string> ProxySelector::ProxyFor(const url::URL& request) const {
  const std::optional<core::Result<std::string>>* proxy = nullptr;
  if (request.Scheme == "https") {
    proxy = &httpsProxy_;
  } else if (request.Scheme == "http") {
    proxy = &httpProxy_;
  }
  if (proxy == nullptr || !proxy->has_value()) return std::string();
  const std::string port = url::PortOrDefault(request);
  if (direct(request.Hostname(), port)) return std::string();
  return **proxy;
}

}  // namespace http
