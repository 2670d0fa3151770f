/*
 * Reads v2 resources through the host and sorts each outcome into a record, a failure or the news
 * that v2 is off. Offering and Plan both start from the private instance read, and what that
 * record names decides the path of their second read; either read can end the operation with
 * V2Off. Single reads pass their answer through Judged, while Offerings hands ReadPages a callback
 * for each page and translates the outcome itself. The connection is borrowed, so it must outlive
 * the reader.
 */
#include "cli/cf/v2_reader.h"

#include <utility>

#include "cli/cf/api_answer.h"
#include "cli/cf/pages.h"
#include "cli/url/url.h"

namespace cf {
namespace {

constexpr Decoding kFirstValue{.firstValue = true, .v2Path = true};
constexpr Decoding kWhole{.firstValue = false, .v2Path = true};

// The outcome of a read of one v2 resource: the record, v2 switched off, or
// the failure under the text for an undecodable answer or for any other.
template <typename T>
V2Result<T> Judged(const ApiAnswer& answer, T& record, const std::string& undecodable,
                   const std::string& failed) {
  using R = core::Result<T>;
  if (answer.ok()) return R(std::move(record));
  if (answer.kind == ApiAnswer::Kind::V2Off) return V2Off{};
  return R(AnswerFailure(answer, undecodable, failed));
}

}  // namespace

V2Result<std::string> V2Reader::InstanceGUID(const std::string& instanceName) const {
  // Only the first line counts; the others are not kept.
  std::string first;
  // Counting lines tells a host that printed an empty first line from one that printed nothing:
  // the first gives an empty GUID as success, the second fails below.
  size_t lines = 0;
  auto output = connection_->CliCommandOutput({"service", instanceName, "--guid"},
                                              [&](std::string_view line) {
                                                if (lines++ == 0) first = line;
                                              });
  if (!output.ok()) {
    core::Error failure = HostServiceFailure(output.error());
    // failure is moved only on this returning branch, so the Wrap below still has it whole.
    if (failure.kind == core::ErrorKind::kV2Off) return V2Off{std::move(failure)};
    return core::Result<std::string>(core::Wrap("failed to get service-instance guid", failure));
  }
  if (lines == 0) {
    return core::Result<std::string>(
        core::Fail("failed to get service-instance guid: the host gave no output"));
  }
  return core::Result<std::string>(std::move(first));
}

V2Result<ServiceInstance> V2Reader::instance(const std::string& instanceGUID) const {
  const std::string path = "/v2/service_instances/" + instanceGUID;
  ServiceInstance record;
  const ApiAnswer answer = Read(*connection_, path, kFirstValue, record);
  return Judged(answer, record, "failed to unmarshal response " + path, "failed to get " + path);
}

V2Result<Service> V2Reader::Offering(const std::string& instanceGUID) const {
  using R = core::Result<Service>;
  auto found = instance(instanceGUID);
  // V2Off has to be ruled out first: std::get on the result alternative throws when the variant
  // holds the other one.
  if (auto* off = std::get_if<V2Off>(&found)) return *off;
  auto& instance = std::get<core::Result<ServiceInstance>>(found);
  if (!instance.ok()) return R(instance.error());

  const std::string path = "/v2/services/" + instance->Entity.ServiceGUID;
  Service record;
  const ApiAnswer answer = Read(*connection_, path, kWhole, record);
  // The host's own format for this failure: " err" between the path and the cause.
  return Judged(answer, record, "failed to unmarshal response " + path + " err",
                "failed to get " + path + " err");
}

V2Result<ServicePlan> V2Reader::Plan(const std::string& instanceGUID) const {
  using R = core::Result<ServicePlan>;
  auto found = instance(instanceGUID);
  if (auto* off = std::get_if<V2Off>(&found)) return *off;
  auto& instance = std::get<core::Result<ServiceInstance>>(found);
  if (!instance.ok()) return R(instance.error());

  // The path exactly as the API gave it.
  const std::string& path = instance->Entity.ServicePlanUrl;
  ServicePlan record;
  // path refers into found, so found must stay alive and unmoved until the messages below are
  // built.
  const ApiAnswer answer = Read(*connection_, path, kWhole, record);
  return Judged(answer, record, "failed to unmarshal response " + url::ShownText(path),
                "failed to get service plan belonging to service instance " + instanceGUID);
}

V2Result<std::vector<SpaceService>> V2Reader::Offerings(const std::string& spaceGUID) const {
  // Kept for the comparison in the callback: v2Path is set only when the path asked for equals
  // this one, so a later page is read without it.
  const std::string first = "/v2/spaces/" + spaceGUID + "/services";
  auto offerings = ReadPages(first, "next_url", [&](const std::string& path) -> core::Result<Page> {
    SpaceServices record;
    const ApiAnswer answer =
        Read(*connection_, path, Decoding{.firstValue = false, .v2Path = path == first}, record);
    // The callback can return only a page or an error, so V2Off travels through ReadPages as an
    // error of kind kV2Off and is turned back after it.
    if (answer.kind == ApiAnswer::Kind::V2Off) {
      return core::Fail(core::ErrorKind::kV2Off, "API v2 is switched off");
    }
    if (!answer.ok()) {
      return AnswerFailure(answer, "error unmarshaling " + url::ShownText(path) + " response", "");
    }
    Page page;
    page.items.reserve(record.Resources.size());
    for (auto& resource : record.Resources) page.items.push_back(std::move(resource.Entity));
    page.next = std::move(record.NextUrl);
    page.total = PageCount(record.TotalPages);
    return page;
  });
  if (!offerings.ok() && offerings.error().kind == core::ErrorKind::kV2Off) return V2Off{};
  return offerings;
}

}  // namespace cf
