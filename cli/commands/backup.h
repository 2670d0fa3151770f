// Starting a backup: the POST to "service_instances/GUID/backup" below the
// lifecycle API's base path, sent and judged. Success means the API accepted
// the request with status 200.
#pragma once

#include <string>

#include "cli/cf/metadata.h"
#include "cli/commands/response.h"
#include "cli/core/result.h"
#include "cli/http/guarded_client.h"
#include "cli/http/request.h"
#include "cli/service/info.h"

namespace commands {

// Joins the path onto serviceInfo.KovoApiUrl in place (its query stays) and
// builds the request with the plan and service identifiers as JSON body.
core::Result<http::Request> buildBackupRequest(const service::Info& serviceInfo,
                                               const std::string& cfToken);

core::Status Backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient);
core::Status backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient, const ResponseParser& parser);

}  // namespace commands
