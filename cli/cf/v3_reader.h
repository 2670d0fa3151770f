// Reads of Cloud Foundry API v3 through the host's curl, for foundations
// whose API v2 is switched off or removed: an instance by name or by GUID,
// a plan with its offering included, and the offerings of a space. Keeps
// no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cf/cli_connection.h"
#include "cli/cf/models_v2.h"
#include "cli/cf/models_v3.h"
#include "cli/core/result.h"

namespace cf {

// A plan's catalog identifier and its offering, from one answer.
struct PlanWithOffering {
  std::string planID;
  SpaceService offering;
};

class V3Reader {
 public:
  // Refers to the connection without owning it.
  explicit V3Reader(CliConnection& connection) : connection_(&connection) {}

  // The instance of exactly that name in the targeted space.
  // hostFailure: the failure of "service NAME --guid" that showed v2 off,
  // given back when the answer is no v3 list.
  core::Result<V3ServiceInstance> InstanceByName(
      const std::string& instanceName, const std::optional<core::Error>& hostFailure) const;
  core::Result<V3ServiceInstance> Instance(const std::string& instanceGUID) const;
  // The GUID of the instance's plan; fails for an instance without one.
  static core::Result<std::string> PlanGUID(const V3ServiceInstance& instance,
                                            const std::string& instanceGUID);
  core::Result<PlanWithOffering> Plan(const std::string& planGUID) const;
  // Every page from /v3/service_offerings?space_guids=GUID&per_page=5000 on,
  // by "pagination.next.href".
  core::Result<std::vector<SpaceService>> Offerings(const std::string& spaceGUID) const;

 private:
  CliConnection* connection_;
};

}  // namespace cf
