#include "cli/commands/restore.h"

#include "cli/json/json.h"
#include "cli/url/url.h"

namespace commands {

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
  if (!serviceInfo.KovoApiUrl) {
    return core::Wrap("failed to create http request", core::Fail("no lifecycle API URL"));
  }
  url::URL& api = *serviceInfo.KovoApiUrl;
  api.Path = url::JoinPath({api.Path, "service_instances", serviceInfo.GUID, "restore"});
  api.RawPath.clear();

  Request body;
  body.PlanId = serviceInfo.PlanUniqueID;
  body.ServiceId = serviceInfo.ServiceUniqueID;
  body.RestorePoint = restorePoint;
  body.TargetTimestamp = targetTimestamp;
  if (restorePoint == "point-in-time") {
    body.SourceServiceInstanceGUID = backupRef;
  } else {
    body.BackupID = backupRef;
  }
  auto request = http::NewRequest("POST", api.String(), body.JSON());
  if (!request.ok()) return core::Wrap("failed to create http request", request.error());
  request->Header.Set("Content-Type", "application/json");
  request->Header.Set("Authorization", cfToken);
  return request;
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
  if (!request.ok()) return request.error();
  // The answer to an accepted request is not read; only a failure's body is.
  request->ReadsBody = [](int status) { return status != 200; };
  auto response = httpClient.Do(*request);
  if (!response.ok()) {
    return core::Wrap("http client failed request for " + request->URL.Shown(), response.error());
  }
  return parser.Parse(*response, nullptr);
}

}  // namespace commands
