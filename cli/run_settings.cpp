/*
 * Collects environment variables and the version text into one RunSettings record. CF_TRACE is
 * kept as an optional, so set but empty stays distinct from unset; the other variables go through
 * Variable, which makes both an empty string.
 */
#include "cli/run_settings.h"

#include <string>

#include "cli/console/color.h"
#include "cli/core/environment.h"

namespace shell {
namespace {

std::string Variable(const char* name) { return core::GetEnv(name).value_or(""); }

// The upper-case variable, or the lower-case one when that is empty.
std::string EitherCase(const char* upper, const char* lower) {
  std::string value = Variable(upper);
  return value.empty() ? Variable(lower) : value;
}

}  // namespace

RunSettings ReadRunSettings(std::string_view versionText) {
  RunSettings settings;
  settings.report.color = console::DecideColor(
      console::StdoutColorFacts(Variable("CF_COLOR"), Variable("NO_COLOR"), Variable("TERM")));
  settings.report.trace = core::GetEnv("CF_TRACE");
  // The values are passed by position, and all three are strings, so a swapped pair would compile
  // and send traffic by the wrong setting.
  settings.http.proxies = http::ProxyConfig{EitherCase("HTTP_PROXY", "http_proxy"),
                                            EitherCase("HTTPS_PROXY", "https_proxy"),
                                            EitherCase("NO_PROXY", "no_proxy")};
  settings.http.caFile = Variable("SSL_CERT_FILE");
  settings.http.caPath = Variable("SSL_CERT_DIR");
  settings.http.userAgent = "kovo/" + std::string(versionText);
  return settings;
}

}  // namespace shell
