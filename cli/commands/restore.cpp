/*
 * Builds the restore request, sends it and returns the verdict on the answer. Restore is the entry
 * for normal use and hands a default Response to restore, which takes the parser as an argument so
 * that another can be put in its place.
 */
#include "cli/commands/restore.h"

#include "cli/commands/lifecycle_request.h"
#include "cli/json/json.h"

namespace commands {

// Empty plan and service identifiers are still written, as "", while the optional members vanish.
// As buildRestoreRequest sets either BackupID or SourceServiceInstanceGUID, at most one reference
// appears in its body.
std::string Request::JSON() const {
  json::ObjectWriter writer;
  writer.Text("plan_id", PlanId);
  writer.Text("service_id", ServiceId);
  writer.OptionalText("backup_id", BackupID);
  writer.OptionalText("target_timestamp", TargetTimestamp);
  writer.OptionalText("restore_point", RestorePoint);
  writer.OptionalText("source_service_instance_guid", SourceServiceInstanceGUID);
  return writer.Finish();
}

core::Result<http::Request> buildRestoreRequest(const service::Info& serviceInfo,
                                                const std::string& backupRef,
                                                const std::string& restorePoint,
                                                const std::string& targetTimestamp,
                                                const std::string& cfToken) {
  Request body;
  body.PlanId = serviceInfo.PlanUniqueID;
  body.ServiceId = serviceInfo.ServiceUniqueID;
  body.RestorePoint = restorePoint;
  body.TargetTimestamp = targetTimestamp;
  // The comparison is exact, including case: "Point-In-Time" sends the reference as "backup_id",
  // and "point-in-time" sends it as "source_service_instance_guid". The restore point itself goes
  // into the body unchanged either way.
  if (restorePoint == "point-in-time") {
    body.SourceServiceInstanceGUID = backupRef;
  } else {
    body.BackupID = backupRef;
  }
  return NewLifecycleRequest(serviceInfo,
                             {.method = "POST",
                              .path = {"service_instances", serviceInfo.GUID, "restore"},
                              .query = std::nullopt,
                              .jsonBody = body.JSON()},
                             cfToken);
}

core::Status Restore(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                     const std::string& backupRef, const std::string& restorePoint,
                     const std::string& targetTimestamp, http::HTTPClient& httpClient) {
  return restore(cfMetadata, serviceInfo, backupRef, restorePoint, targetTimestamp, httpClient,
                 Response{});
}

core::Status restore(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                     const std::string& backupRef, const std::string& restorePoint,
                     const std::string& targetTimestamp, http::HTTPClient& httpClient,
                     const ResponseParser& parser) {
  auto request =
      buildRestoreRequest(serviceInfo, backupRef, restorePoint, targetTimestamp, cfMetadata.Token);
  // A request that cannot be built ends here, before the client is used.
  if (!request.ok()) return request.error();
  return SendAndJudge(*request, httpClient, parser);
}

}  // namespace commands
