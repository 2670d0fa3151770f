// Listing the backups of an instance: the GET request to "backups" below the
// lifecycle API's base path, with the limit and the instance in the query.
#pragma once

#include <cstdint>
#include <string>

#include "cli/core/result.h"
#include "cli/http/request.h"
#include "cli/service/info.h"

namespace commands {

// Joins the path onto serviceInfo.KovoApiUrl in place and replaces its query
// by "limit=N&service_instance_guid=GUID".
core::Result<http::Request> buildListBackupsRequest(const service::Info& serviceInfo,
                                                    const std::string& cfToken, int64_t limit);

}  // namespace commands
