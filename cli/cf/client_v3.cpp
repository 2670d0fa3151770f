// The platform client's reads of API v3, used once API v2 is seen to be off.
#include <optional>
#include <set>
#include <utility>

#include "cli/cf/client.h"
#include "cli/cf/v3_query.h"

namespace cf {
namespace {

// Decodes a v3 answer read by Client::read; failures name the path.
template <class R>
core::Status DecodeV3(const std::string& path, const std::string& body, R& record) {
  if (auto decoded = json::DecodeWhole(body, record); !decoded.ok()) {
    return core::Wrap("failed to unmarshal response " + path, decoded.error());
  }
  return {};
}

// Moves the parts out, so the offering's name and catalog data must not be read afterwards. The id
// comes from the broker catalog, not from the offering's own Guid, which is the API's identifier.
SpaceService OfferingOf(V3ServiceOffering& offering) {
  return SpaceService{std::move(offering.BrokerCatalog.Metadata), std::move(offering.Name),
                      std::move(offering.BrokerCatalog.Id)};
}

}  // namespace

core::Result<std::string> Client::instanceGUIDV3(const std::string& serviceInstanceName,
                                                 const std::optional<core::Error>& hostFailure) {
  const std::string context = "failed to get service-instance guid";
  auto space = cliConnection->GetCurrentSpace();
  // A failure to find the space is reported as itself, even when a host failure was handed in;
  // only a failed read or decode of the v3 answer gives way to hostFailure.
  if (!space.ok()) return core::Wrap(context, space.error());
  const std::string path = "/v3/service_instances?names=" + FilterValue(serviceInstanceName) +
                           "&space_guids=" + FilterValue(space->Guid);
  auto body = read(path, false, false);
  if (!body.ok()) {
    // After the host's own failure, an answer that is no v3 list leaves
    // that failure as it was.
    if (hostFailure) return core::Wrap(context, *hostFailure);
    return core::Wrap(context, core::Wrap("failed to get " + path, body.error()));
  }
  V3ServiceInstances list;
  if (auto decoded = DecodeV3(path, *body, list); !decoded.ok()) {
    if (hostFailure) return core::Wrap(context, *hostFailure);
    return core::Wrap(context, decoded.error());
  }
  for (auto& instance : list.Resources) {
    // The name is compared again, exactly, and the first match wins: asked for "pg", a list
    // holding "PG" and then "pg" gives the second entry's GUID.
    if (instance.Name != serviceInstanceName) continue;
    // Copied before the move below, which would leave instance.Guid unspecified. Storing the
    // record lets a later instanceV3 call for this GUID skip its read.
    std::string guid = instance.Guid;
    instancesV3[guid] = std::move(instance);
    return guid;
  }
  return core::Fail(context + ": Service instance " + serviceInstanceName + " not found");
}

core::Result<V3ServiceInstance> Client::instanceV3(const std::string& serviceInstanceGUID) {
  if (auto known = instancesV3.find(serviceInstanceGUID); known != instancesV3.end()) {
    return known->second;
  }
  const std::string path = "/v3/service_instances/" + serviceInstanceGUID;
  auto body = read(path, false, false);
  if (!body.ok()) return core::Wrap("failed to get " + path, body.error());
  V3ServiceInstance instance;
  if (auto decoded = DecodeV3(path, *body, instance); !decoded.ok()) return decoded.error();
  // Stored only after a successful decode, so a failed read is tried again on the next call. The
  // key is the GUID asked for, the same one the lookup above uses.
  instancesV3[serviceInstanceGUID] = instance;
  return instance;
}

// Gets the plan's GUID from the instance's relationships. An instance without one is a failure,
// never an empty GUID, so servicePlanV3 can build its path from the result without checking.
core::Result<std::string> Client::planGUIDV3(const std::string& serviceInstanceGUID) {
  auto instance = instanceV3(serviceInstanceGUID);
  if (!instance.ok()) return instance.error();
  const std::string& plan = instance->Relationships.ServicePlan.Data.Guid;
  if (!plan.empty()) return plan;
  // The error texts need something to call the instance by, so the GUID stands in when the answer
  // gave no name.
  const std::string name = instance->Name.empty() ? serviceInstanceGUID : instance->Name;
  if (instance->Type == "user-provided") {
    return core::Fail("service instance " + name +
                      " is user-provided: it has no service plan and no lifecycle API");
  }
  return core::Fail("service instance " + name + " names no service plan");
}

core::Result<ServicePlan> Client::servicePlanV3(const std::string& serviceInstanceGUID) {
  auto planGUID = planGUIDV3(serviceInstanceGUID);
  if (!planGUID.ok()) return planGUID.error();
  // The include brings the offering along in the plan's answer, which saves a second host call.
  const std::string path = "/v3/service_plans/" + *planGUID + "?include=service_offering";
  auto body = read(path, false, false);
  if (!body.ok()) return core::Wrap("failed to get " + path, body.error());
  V3ServicePlan plan;
  if (auto decoded = DecodeV3(path, *body, plan); !decoded.ok()) return decoded.error();

  // Stays valid through the moves below: they take the plan's catalog id and parts of the included
  // offering, not the plan's relationships.
  const std::string& offeringGUID = plan.Relationships.ServiceOffering.Data.Guid;
  for (auto& offering : plan.Included.ServiceOfferings) {
    // Picks the offering the plan points to by GUID and does not rely on its position in the
    // included list.
    if (offering.Guid != offeringGUID) continue;
    ServicePlan result;
    result.Entity.UniqueID = std::move(plan.BrokerCatalog.Id);
    result.Offering = OfferingOf(offering);
    return result;
  }
  // A plan without its offering is refused here, because callers on the v3 path have no other
  // source for it: GetServiceMetadata gives back an empty Service.
  return core::Fail("failed to get " + path + ": the answer does not include service offering \"" +
                    offeringGUID + "\"");
}

// Gathers the offerings page by page in the order received. A failure on any page drops what was
// gathered, so a caller gets the whole list or an error, not part of one.
core::Result<std::vector<SpaceService>> Client::listSpaceServicesV3(const std::string& spaceGUID) {
  std::vector<SpaceService> services;
  std::set<std::string> seen;
  std::string path =
      "/v3/service_offerings?space_guids=" + FilterValue(spaceGUID) + "&per_page=5000";
  while (!path.empty()) {
    seen.insert(path);
    auto body = read(path, false, false);
    if (!body.ok()) return body.error();
    V3ServiceOfferings page;
    // Decoded without DecodeV3 to keep the wording of the v2 listing: "error unmarshaling PATH
    // response".
    if (auto decoded = json::DecodeWhole(*body, page); !decoded.ok()) {
      return core::Wrap("error unmarshaling " + path + " response", decoded.error());
    }
    for (auto& offering : page.Resources) services.push_back(OfferingOf(offering));
    const std::string& next = page.Pagination.Next.Href;
    // Tested before LinkPath, so the last page's missing link ends the listing and is not handed
    // on to be parsed.
    if (next.empty()) break;
    auto nextPath = LinkPath(next);
    if (!nextPath.ok())
      return core::Wrap("error unmarshaling " + path + " response", nextPath.error());
    // Pages that link back would otherwise be read forever.
    if (seen.count(*nextPath) != 0) {
      return core::Fail("next page " + *nextPath + " repeats a page already read");
    }
    path = std::move(*nextPath);
  }
  return services;
}

}  // namespace cf
