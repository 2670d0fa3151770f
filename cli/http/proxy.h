// Proxy selection from the conventional environment variables: HTTPS_PROXY
// for https URLs, HTTP_PROXY for http URLs (the lower-case names when the
// upper-case ones are empty), NO_PROXY for hosts, domain suffixes, host:port
// pairs, addresses and CIDR ranges reached directly ("*" for all).
// "localhost" and loopback addresses are always reached directly. A proxy
// value without a scheme is taken as an http proxy URL; one that does not
// parse fails every request that would go through it, with
// `invalid proxy address "VALUE": CAUSE` (its password hidden), never a
// direct connection in its place.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/core/result.h"
#include "cli/url/url.h"

namespace http {

// The variables' values: each upper-case name, or its lower-case name when
// that one is empty or unset.
struct ProxyConfig {
  std::string HTTPProxy;
  std::string HTTPSProxy;
  std::string NoProxy;
};

class ProxySelector {
 public:
  explicit ProxySelector(const ProxyConfig& config);
  // The proxy URL for a request URL as text, or "" for a direct connection.
  core::Result<std::string> ProxyFor(const url::URL& request) const;

 private:
  struct Address {
    std::array<unsigned char, 16> bytes{};
    bool v4 = false;
  };
  struct IPRule {
    Address ip;
    int prefix = -1;  // -1: the exact address, optionally with a port
    std::string port;
  };
  struct DomainRule {
    std::string suffix;  // with its leading "."
    std::string port;
    bool matchHost = false;
  };
  static std::optional<Address> parseIP(const std::string& text);
  void addNoProxyEntry(std::string entry);
  bool direct(const std::string& host, const std::string& port) const;

  // Unset: no proxy; a failure: the setting does not parse.
  std::optional<core::Result<std::string>> httpProxy_;
  std::optional<core::Result<std::string>> httpsProxy_;
  bool all_ = false;
  std::vector<IPRule> ipRules_;
  std::vector<DomainRule> domainRules_;
};

}  // namespace http
