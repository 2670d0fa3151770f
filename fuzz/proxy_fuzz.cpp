// Proxy settings: the input's lines are HTTP_PROXY, HTTPS_PROXY, NO_PROXY
// and the request's URL. A proxy given back is a URL that parses; NO_PROXY
// "*", localhost and loopback addresses always go direct.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/http/proxy.h"
#include "cli/url/url.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

std::string_view line(std::string_view& rest) {
  const size_t newline = rest.find('\n');
  const std::string_view first = rest.substr(0, newline);
  rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  http::ProxyConfig config;
  config.HTTPProxy = line(rest);
  config.HTTPSProxy = line(rest);
  config.NoProxy = line(rest);
  const std::string_view target = line(rest);
  const http::ProxySelector selector(config);
  auto request = url::Parse(target);
  if (!request.ok()) return 0;
  auto proxy = selector.ProxyFor(*request);
  if (proxy.ok() && !proxy->empty()) Require(url::Parse(*proxy).ok());
  if (config.NoProxy == "*" || request->Hostname() == "localhost" ||
      request->Hostname() == "127.0.0.1" || request->Hostname() == "::1") {
    Require(proxy.ok() && proxy->empty());
  }
  return 0;
}
