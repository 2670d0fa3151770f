// What a Cloud Controller answer says besides a resource: that API v2 is
// switched off or removed, or that the request failed (an error document).
// Pure functions over the answer's text; nothing here prints.
#pragma once

#include <optional>
#include <string_view>

#include "cli/core/result.h"

namespace cf {

// The answer of a v2 path on a foundation without API v2: the front proxy's
// text "V2 endpoints disabled" (white space around it ignored), or the
// Cloud Controller's unknown-route document (error_code "CF-NotFound", code
// 10000). first_value: the answer is read as its first JSON value only.
bool V2Disabled(std::string_view body, bool first_value);

// The host's failure of "service NAME --guid" when API v2 is off or removed:
// "Server error, status code: 404, error code: 0," or "... 10000," at the
// start of its message.
bool V2DisabledFailure(const core::Error& failure);

// An error document of either API version, as a failure in the API's own
// words: "Cloud Controller error CODE: DESCRIPTION" for v2 (an object with a
// text "error_code" and neither "entity" nor "resources"), and "Cloud
// Controller error TITLE: DETAIL" for each entry of v3's "errors" list,
// joined by "; ". Nothing for any other answer.
std::optional<core::Error> CloudControllerError(std::string_view body, bool first_value);

}  // namespace cf
