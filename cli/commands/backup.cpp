#include "cli/commands/backup.h"

#include <cstdio>

#include "cli/url/url.h"

namespace commands {
namespace {

// What JSON requires inside a string: quote, backslash and control
// characters escaped; every other byte as it is.
std::string escapeJSON(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

core::Result<http::Request> buildBackupRequest(const service::Info& serviceInfo,
                                               const std::string& cfToken) {
  if (!serviceInfo.KovoApiUrl) {
    return core::Wrap("failed to create http request", core::Fail("no lifecycle API URL"));
  }
  url::URL& api = *serviceInfo.KovoApiUrl;
  api.Path = url::JoinPath({api.Path, "service_instances", serviceInfo.GUID, "backup"});
  api.RawPath.clear();
  std::string body = "{\"plan_id\": \"" + escapeJSON(serviceInfo.PlanUniqueID) +
                     "\", \"service_id\": \"" + escapeJSON(serviceInfo.ServiceUniqueID) + "\"}";
  auto request = http::NewRequest("POST", api.String(), std::move(body));
  if (!request.ok()) return core::Wrap("failed to create http request", request.error());
  request->Header.Set("Content-Type", "application/json");
  request->Header.Set("Authorization", cfToken);
  return request;
}

core::Status Backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient) {
  return backup(cfMetadata, serviceInfo, httpClient, Response{});
}

core::Status backup(const cf::Metadata& cfMetadata, const service::Info& serviceInfo,
                    http::HTTPClient& httpClient, const ResponseParser& parser) {
  auto request = buildBackupRequest(serviceInfo, cfMetadata.Token);
  if (!request.ok()) return request.error();
  auto response = httpClient.Do(*request);
  if (!response.ok()) {
    return core::Wrap("http client failed request for " + request->URL.String(), response.error());
  }
  return parser.Parse(*response, nullptr);
}

}  // namespace commands
