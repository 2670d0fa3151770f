// Resolution of a service instance name into an Info: its GUID, the catalog
// identifiers of its offering and plan, and the lifecycle API URL that the
// offering's catalog extension publishes. Fails unless the extension marks
// the offering as supported ("kovo": true) and gives a URL that parses.
#pragma once

#include <string>

#include "cli/cf/cf_client.h"
#include "cli/core/result.h"
#include "cli/service/info.h"

namespace service {

// Asks the client for the GUID, the offering and the plan, in that order,
// then reads the offering's extension.
core::Result<Info> InfoFromCF(const std::string& serviceInstanceName, cf::CFClient& cfClient);

}  // namespace service
