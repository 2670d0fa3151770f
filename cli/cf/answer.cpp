#include "cli/cf/answer.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/json/json.h"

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
struct ErrorProbe {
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

// Whether the document has an "entity" or a "resources" member: a resource
// or a list, whatever else it holds.
struct ResourceProbe {
  std::string Entity;
  std::string Resources;

  void Bind(json::Fields& f) {
    f.Raw("entity", Entity);
    f.Raw("resources", Resources);
  }
};

// The error document's members; values of the wrong type are left out, a
// malformed text gives nothing.
ErrorProbe Probe(std::string_view body, bool first_value) {
  ErrorProbe probe;
  (void)json::Decode(body, first_value, [&probe](json::Fields& f) { probe.Bind(f); });
  return probe;
}

// A v2 error document names its code and carries no resource. Only called
// when "error_code" was found, so resources are rarely copied here.
bool V2ErrorDocument(const ErrorProbe& probe, std::string_view body, bool first_value) {
  if (probe.ErrorCode.empty()) return false;
  ResourceProbe resource;
  (void)json::Decode(body, first_value, [&resource](json::Fields& f) { resource.Bind(f); });
  return resource.Entity.empty() && resource.Resources.empty();
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

bool V2Disabled(std::string_view body, bool first_value) {
  if (Trim(body) == "V2 endpoints disabled") return true;
  const ErrorProbe probe = Probe(body, first_value);
  return probe.ErrorCode == "CF-NotFound" && probe.Code == "10000" &&
         V2ErrorDocument(probe, body, first_value);
}

bool V2DisabledFailure(const core::Error& failure) {
  const std::string_view message = failure.message;
  return message.starts_with("Server error, status code: 404, error code: 0,") ||
         message.starts_with("Server error, status code: 404, error code: 10000,");
}

std::optional<core::Error> CloudControllerError(std::string_view body, bool first_value) {
  const ErrorProbe probe = Probe(body, first_value);
  if (!probe.Errors.empty()) {
    std::string text = "Cloud Controller error ";
    for (size_t i = 0; i < probe.Errors.size(); ++i) {
      if (i > 0) text += "; ";
      text += probe.Errors[i].Title + ": " + probe.Errors[i].Detail;
    }
    return core::Fail(std::move(text));
  }
  if (V2ErrorDocument(probe, body, first_value)) {
    return core::Fail("Cloud Controller error " + probe.ErrorCode + ": " + probe.Description);
  }
  return std::nullopt;
}

}  // namespace cf
