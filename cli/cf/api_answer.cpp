#include "cli/cf/api_answer.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cf {
namespace {

// One entry of a v3 error document.
struct ErrorEntry {
  std::string Title;
  std::string Detail;

  void Bind(json::Fields& f) {
    f.Text("title", Title);
    f.Text("detail", Detail);
  }
};

// The members of an error document of either version.
struct ErrorMembers {
  std::string ErrorCode;
  std::string Description;
  std::string Code;  // the number as written
  std::vector<ErrorEntry> Errors;

  void Bind(json::Fields& f) {
    f.Text("error_code", ErrorCode);
    f.Text("description", Description);
    f.Raw("code", Code);
    f.List("errors", Errors);
  }
};

// The same members taken as they are written, beside the caller's record:
// any value fits, so they never make the resource fail to decode.
struct ErrorTraces {
  std::string ErrorCode;
  std::string Description;
  std::string Code;
  std::string Errors;

  void Bind(json::Fields& f) {
    f.Raw("error_code", ErrorCode);
    f.Raw("description", Description);
    f.Raw("code", Code);
    f.Raw("errors", Errors);
  }

  bool Empty() const { return ErrorCode.empty() && Errors.empty(); }

  // The members read as an error document reads them; values of the wrong
  // type are left out.
  ErrorMembers Members() const {
    auto member = [](const std::string& raw) { return raw.empty() ? std::string("null") : raw; };
    const std::string document =
        "{\"error_code\":" + member(ErrorCode) + ",\"description\":" + member(Description) +
        ",\"code\":" + member(Code) + ",\"errors\":" + member(Errors) + "}";
    ErrorMembers members;
    (void)json::DecodeWhole(document, members);
    return members;
  }
};

// Whether the answer has an "entity" or a "resources" member: a resource or
// a list, whatever else it holds. Asked only of answers naming an error code.
bool HasResource(std::string_view body, bool firstValue) {
  struct {
    std::string Entity;
    std::string Resources;

    void Bind(json::Fields& f) {
      f.Raw("entity", Entity);
      f.Raw("resources", Resources);
    }
  } resource;
  (void)json::Decode(body, firstValue, [&resource](json::Fields& f) { resource.Bind(f); });
  return !resource.Entity.empty() || !resource.Resources.empty();
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

ApiAnswer Failed(ApiAnswer::Kind kind, core::Error cause) { return ApiAnswer{kind, std::move(cause)}; }

// The meaning of an answer whose error members are not empty, if any.
std::optional<ApiAnswer> ErrorAnswer(const ErrorTraces& traces, std::string_view body,
                                  Decoding decoding) {
  const ErrorMembers members = traces.Members();
  if (members.ErrorCode.empty() && members.Errors.empty()) return std::nullopt;
  // A v2 error document names its code and carries no resource.
  const bool v2Document = !members.ErrorCode.empty() && !HasResource(body, decoding.firstValue);
  if (decoding.v2Path && v2Document && members.ErrorCode == "CF-NotFound" &&
      members.Code == "10000") {
    return ApiAnswer{ApiAnswer::Kind::V2Off, {}};
  }
  if (!members.Errors.empty()) {
    std::string text = "Cloud Controller error ";
    for (size_t i = 0; i < members.Errors.size(); ++i) {
      if (i > 0) text += "; ";
      text += members.Errors[i].Title + ": " + members.Errors[i].Detail;
    }
    return Failed(ApiAnswer::Kind::ErrorDocument, core::Fail(std::move(text)));
  }
  if (v2Document) {
    return Failed(
        ApiAnswer::Kind::ErrorDocument,
        core::Fail("Cloud Controller error " + members.ErrorCode + ": " + members.Description));
  }
  return std::nullopt;
}

// Runs "curl PATH" and joins the output lines with nothing between them;
// the answer is never held as a list of lines.
core::Result<std::string> Curl(CliConnection& connection, const std::string& path) {
  return connection.CliCommandJoined({"curl", path});
}

}  // namespace

ApiAnswer DecodeAnswer(std::string_view body, Decoding decoding,
                    const std::function<void(json::Fields&)>& bind) {
  // The front proxy's text is no JSON at all.
  if (decoding.v2Path && Trim(body) == "V2 endpoints disabled") {
    return ApiAnswer{ApiAnswer::Kind::V2Off, {}};
  }
  ErrorTraces traces;
  const core::Status decoded = json::Decode(body, decoding.firstValue, [&](json::Fields& f) {
    bind(f);
    traces.Bind(f);
  });
  if (!traces.Empty()) {
    if (auto meaning = ErrorAnswer(traces, body, decoding)) return *meaning;
  }
  if (!decoded.ok()) return Failed(ApiAnswer::Kind::Undecodable, decoded.error());
  return ApiAnswer{};
}

ApiAnswer ReadPath(CliConnection& connection, const std::string& path, Decoding decoding,
                const std::function<void(json::Fields&)>& bind) {
  auto body = Curl(connection, path);
  if (!body.ok()) return Failed(ApiAnswer::Kind::HostFailed, body.error());
  return DecodeAnswer(*body, decoding, bind);
}

core::Error AnswerFailure(const ApiAnswer& answer, std::string_view undecodable,
                          std::string_view failed) {
  if (answer.kind == ApiAnswer::Kind::Undecodable) return core::Wrap(undecodable, answer.cause);
  if (failed.empty()) return answer.cause;
  return core::Wrap(failed, answer.cause);
}

core::Error HostServiceFailure(core::Error failure) {
  // The cf CLI's own wording for a Cloud Controller that answers its v2
  // request with 404 and error code 0 (v2 removed) or 10000 (v2 switched
  // off): outside text, recognised here and nowhere else.
  const std::string_view message = failure.message;
  if (message.starts_with("Server error, status code: 404, error code: 0,") ||
      message.starts_with("Server error, status code: 404, error code: 10000,")) {
    failure.kind = core::ErrorKind::kV2Off;
  }
  return failure;
}

}  // namespace cf
