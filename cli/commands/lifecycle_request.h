// The steps every request to the lifecycle API shares: the path joined onto
// the instance's API URL in place, the request made and authorised; and the
// sending of a request whose answer counts only when it is a failure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands/response.h"
#include "cli/core/result.h"
#include "cli/http/guarded_client.h"
#include "cli/http/request.h"
#include "cli/service/info.h"

namespace commands {

// What one lifecycle request names and carries.
struct LifecycleCall {
  std::string method;
  // Elements joined below the API's base path.
  std::vector<std::string> path;
  // Replaces the URL's query when given; otherwise its query stays.
  std::optional<std::string> query;
  // Sent as JSON when given.
  std::optional<std::string> jsonBody;
};

// Joins the call's path onto serviceInfo.KovoApiUrl in place (its raw path
// cleared) and builds the request with the token as its authorisation.
core::Result<http::Request> NewLifecycleRequest(const service::Info& serviceInfo,
                                                LifecycleCall call, const std::string& cfToken);

// Sends a request whose accepted answer (status 200) is not read, only a
// failure's body, and judges the answer.
core::Status SendAndJudge(http::Request& request, http::HTTPClient& httpClient,
                          const ResponseParser& parser);

}  // namespace commands
