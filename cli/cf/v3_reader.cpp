/*
 * Looks up instances, plans and offerings with v3 queries and checks that each single record
 * carries the identifiers later steps depend on. A decoded answer is not enough: an empty guid
 * becomes a failure naming the path. An instance from InstanceByName or Instance can go to
 * PlanGUID, whose result is the argument Plan takes; Offerings stands apart and collects pages
 * through ReadPages. The connection is borrowed and must outlive the reader.
 */
#include "cli/cf/v3_reader.h"

#include <utility>

#include "cli/cf/api_answer.h"
#include "cli/cf/pages.h"
#include "cli/cf/v3_query.h"
#include "cli/url/url.h"

namespace cf {
namespace {

constexpr Decoding kWhole{};

// The failure of a read of one resource: the path in front of the cause.
core::Error ReadFailure(const std::string& path, const ApiAnswer& answer) {
  return AnswerFailure(answer, "failed to unmarshal response " + path, "failed to get " + path);
}

// Moves the fields out of the offering it is given, so a caller must finish with them first. The
// initializers are positional and follow the field order of SpaceService: metadata, name,
// identifier.
SpaceService OfferingOf(V3ServiceOffering& offering) {
  return SpaceService{std::move(offering.BrokerCatalog.Metadata), std::move(offering.Name),
                      std::move(offering.BrokerCatalog.Id)};
}

}  // namespace

core::Result<V3ServiceInstance> V3Reader::InstanceByName(
    const std::string& instanceName, const std::optional<core::Error>& hostFailure) const {
  // The space comes first because its guid narrows the query; if it cannot be had, no v3 request
  // is sent.
  auto space = connection_->GetCurrentSpace();
  if (!space.ok()) return space.error();
  const std::string path = "/v3/service_instances?names=" + FilterValue(instanceName) +
                           "&space_guids=" + FilterValue(space->Guid);
  V3ServiceInstances list;
  const ApiAnswer answer = Read(*connection_, path, kWhole, list);
  if (!answer.ok()) {
    // After the host's own failure, an answer that is no v3 list leaves
    // that failure as it was; an error document speaks for itself.
    if (hostFailure && answer.kind != ApiAnswer::Kind::ErrorDocument) return *hostFailure;
    return ReadFailure(path, answer);
  }
  for (auto& instance : list.Resources) {
    // The name is compared again here, byte for byte: for "db" an entry called "DB" is passed
    // over, and a list with no equal name ends in "not found".
    if (instance.Name != instanceName) continue;
    // A matching entry without a guid ends the search; later entries are not tried.
    if (instance.Guid.empty()) {
      return core::Fail("failed to get " + path +
                        ": the answer gives no guid for service instance \"" + instanceName + "\"");
    }
    return std::move(instance);
  }
  return core::Fail("Service instance " + instanceName + " not found");
}

core::Result<V3ServiceInstance> V3Reader::Instance(const std::string& instanceGUID) const {
  const std::string path = "/v3/service_instances/" + instanceGUID;
  V3ServiceInstance instance;
  const ApiAnswer answer = Read(*connection_, path, kWhole, instance);
  if (!answer.ok()) return ReadFailure(path, answer);
  if (instance.Guid.empty()) {
    return core::Fail("failed to get " + path +
                      ": the answer gives no guid for the service instance");
  }
  return instance;
}

core::Result<std::string> V3Reader::PlanGUID(const V3ServiceInstance& instance,
                                             const std::string& instanceGUID) {
  const std::string& plan = instance.Relationships.ServicePlan.Data.Guid;
  // The plan guid is looked at before the type, so Type only picks the message when no plan is
  // named. instanceGUID serves as the name there if the record has none.
  if (!plan.empty()) return plan;
  const std::string name = instance.Name.empty() ? instanceGUID : instance.Name;
  if (instance.Type == "user-provided") {
    return core::Fail("service instance " + name +
                      " is user-provided: it has no service plan and no lifecycle API");
  }
  return core::Fail("service instance " + name + " names no service plan");
}

core::Result<PlanWithOffering> V3Reader::Plan(const std::string& planGUID) const {
  const std::string path = "/v3/service_plans/" + planGUID + "?include=service_offering";
  V3ServicePlan plan;
  const ApiAnswer answer = Read(*connection_, path, kWhole, plan);
  if (!answer.ok()) return ReadFailure(path, answer);

  if (plan.Guid.empty()) {
    return core::Fail("failed to get " + path + ": the answer gives no guid for the service plan");
  }
  const std::string& offeringGUID = plan.Relationships.ServiceOffering.Data.Guid;
  // Without this check an empty guid could match an included offering that lacks one too.
  if (offeringGUID.empty()) {
    return core::Fail("failed to get " + path +
                      ": the answer names no service offering of the plan");
  }
  // An included offering counts only under the guid the plan names.
  for (auto& offering : plan.Included.ServiceOfferings) {
    if (offering.Guid != offeringGUID) continue;
    return PlanWithOffering{std::move(plan.BrokerCatalog.Id), OfferingOf(offering)};
  }
  return core::Fail("failed to get " + path + ": the answer does not include service offering \"" +
                    offeringGUID + "\"");
}

core::Result<std::vector<SpaceService>> V3Reader::Offerings(const std::string& spaceGUID) const {
  const std::string first =
      "/v3/service_offerings?space_guids=" + FilterValue(spaceGUID) + "&per_page=5000";
  // A failed page read becomes an error through AnswerFailure; there is no switched-off case to
  // tell apart as in the v2 reader.
  return ReadPages(first, "next page", [this](const std::string& path) -> core::Result<Page> {
    V3ServiceOfferings record;
    const ApiAnswer answer = Read(*connection_, path, kWhole, record);
    if (!answer.ok()) {
      return AnswerFailure(answer, "error unmarshaling " + url::ShownText(path) + " response", "");
    }
    Page page;
    page.items.reserve(record.Resources.size());
    for (auto& offering : record.Resources) page.items.push_back(OfferingOf(offering));
    page.next = std::move(record.Pagination.Next.Href);
    page.total = PageCount(record.Pagination.TotalPages);
    return page;
  });
}

}  // namespace cf
