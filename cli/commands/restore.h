// Starting a restore: the POST to "service_instances/GUID/restore" below the
// lifecycle API's base path with a Request body, sent and judged. Success
// means the API accepted the request with status 200.
#pragma once

#include <string>

#include "cli/cf/metadata.h"
#include "cli/commands/response.h"
#include "cli/core/result.h"
#include "cli/http/guarded_client.h"
#include "cli/http/request.h"
#include "cli/service/info.h"

namespace commands {

// The restore body; the last four members are left out when empty.
struct Request {
  std::string PlanId;
  std::string ServiceId;
  std::string BackupID;
  std::string TargetTimestamp;
  std::string RestorePoint;
  std::string SourceServiceInstanceGUID;

  // Compact JSON, members in this order.
  std::string JSON() const;
};

// Joins the path onto serviceInfo.KovoApiUrl in place (its query stays).
// The reference is the source instance for the restore point
// "point-in-time", else the backup id.
core::Result<http::Request> buildRestoreRequest(const service::Info& serviceInfo,
                                                const std::string& backupRef,
                                                const std::string& restorePoint,
                                                const std::string& targetTimestamp,
                                                const std::string& cfToken);

core::Status Restore(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                     const std::string& backupRef, const std::string& restorePoint,
                     const std::string& targetTimestamp, http::HTTPClient& httpClient);
core::Status restore(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                     const std::string& backupRef, const std::string& restorePoint,
                     const std::string& targetTimestamp, http::HTTPClient& httpClient,
                     const ResponseParser& parser);

}  // namespace commands
