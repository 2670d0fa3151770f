// Reading the state of an instance's last operation: the GET request to
// "service_instances/GUID/status" below the lifecycle API's base path, with
// the plan and service identifiers in the query.
#pragma once

#include <string>

#include "cli/core/result.h"
#include "cli/http/request.h"
#include "cli/service/info.h"

namespace commands {

// Joins the path onto serviceInfo.KovoApiUrl in place and replaces its query
// by "plan_id=...&service_id=...".
core::Result<http::Request> buildGetStatusRequest(const service::Info& serviceInfo,
                                                  const std::string& cfToken);

}  // namespace commands
