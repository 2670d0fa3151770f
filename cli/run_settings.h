// The process's settings, read in one place at start-up and passed down as
// small records: the environment (CF_COLOR, NO_COLOR, TERM, CF_TRACE, the
// proxy variables, SSL_CERT_FILE, SSL_CERT_DIR), the kind of standard output
// and the version text. Nothing below reads them again.
#pragma once

#include <string_view>

#include "cli/console/report.h"
#include "cli/http/guarded_client.h"

namespace shell {

struct RunSettings {
  console::ReportSettings report;
  http::ClientSettings http;
};

// Reads the settings now; versionText makes the User-Agent "kovo/VERSION".
RunSettings ReadRunSettings(std::string_view versionText);

}  // namespace shell
