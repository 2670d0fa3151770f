/*
 * Turns an HTTP answer into success or one error message. On 200 without a target the body is not
 * looked at, so even an unreadable one succeeds.
 */
#include "cli/commands/response.h"

namespace commands {

core::Status Response::Parse(const http::Response& resp, const Target& v) const {
  if (resp.StatusCode == 200) {
    if (!v) return {};
    if (!resp.HasBody) return core::Fail("failed to parse response: empty body");
    if (resp.BodyError) return core::Wrap("failed to parse response", *resp.BodyError);
    if (auto decoded = json::Decode(resp.Body, false, v); !decoded.ok()) {
      return core::Wrap("failed to parse response", decoded.error());
    }
    return {};
  }
  // Problems with an error body are not reported themselves; they only lead to the status code
  // message below.
  if (resp.HasBody && !resp.BodyError) {
    Message message;
    if (json::DecodeWhole(resp.Body, message).ok() && !message.Msg.empty()) {
      return core::Fail("failed, response: " + message.Msg);
    }
  }
  return core::Fail("failed due to server error, status code: " + std::to_string(resp.StatusCode));
}

}  // namespace commands
