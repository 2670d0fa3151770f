#include "cli/kovo/client.h"

#include "cli/core/quote.h"
#include "cli/url/url.h"

namespace kovo {
namespace {

// The first JSON value of the body. A body cut before that value ended
// reports the read failure, as a streaming decoder would.
core::Status decodeFeatures(const http::Response& resp, FeaturesInfo& info) {
  // A view, not a copy: the body may be as large as the body limit.
  auto decoded =
      json::DecodeFirst(resp.HasBody ? std::string_view(resp.Body) : std::string_view(), info);
  if (decoded.ok()) return {};
  if (resp.BodyError && decoded.error().kind == core::ErrorKind::kEndOfInput) {
    return *resp.BodyError;
  }
  return decoded.error();
}

}  // namespace

core::Status Client::CheckRestorePointSupport(const std::string& restorePoint) const {
  const std::string target = url_ + "/info";
  auto request = http::NewRequest("GET", target);
  if (!request.ok()) {
    return core::Wrap("failed to construct http request for /info endpoint", request.error());
  }
  // Only the features of a 200 answer are read.
  request->ReadsBody = [](int status) { return status == 200; };
  // Messages name the endpoint with a password of its user part as "***".
  const std::string shown = request->URL.User && request->URL.User->has_password
                                ? request->URL.Shown()
                                : url::ShownText(target);
  auto response = client_->Do(*request);
  if (!response.ok()) {
    return core::Wrap("failed to GET endpoint " + core::Quote(shown), response.error());
  }
  if (response->StatusCode == 404) {
    return core::Fail(
        "this version of the kovo api does not support incremental recovery or point-in-time "
        "recovery");
  }
  if (response->StatusCode != 200) {
    return core::Fail("unexpected response from /info endpoint " + core::Quote(shown) + ": " +
                      response->Status);
  }
  FeaturesInfo info;
  if (auto decoded = decodeFeatures(*response, info); !decoded.ok()) {
    return core::Wrap("failed to decode response from /info endpoint " + core::Quote(shown),
                      decoded.error());
  }
  if (restorePoint == "latest" || restorePoint == "full-only") {
    if (!info.Features.IncrementalRecovery) {
      return core::Fail(
          "incremental recovery is not supported by this data service via the KOVO API");
    }
  } else if (restorePoint == "point-in-time") {
    if (!info.Features.PointInTimeRecovery) {
      return core::Fail(
          "point-in-time recovery is not supported by this data service via the KOVO API");
    }
  }
  return {};
}

Client NewClient(std::string kovoApiURL, Doer& client) {
  return Client(std::move(kovoApiURL), client);
}

}  // namespace kovo
