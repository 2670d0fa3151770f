// The platform lookups that service resolution and the marketplace listing
// use, so that another implementation can stand in for the host-backed client.
#pragma once

#include <string>
#include <vector>

#include "cli/cf/models_v2.h"
#include "cli/core/result.h"

namespace cf {

class CFClient {
 public:
  virtual ~CFClient() = default;
  // The GUID of the named instance (the first line of the host's answer).
  virtual core::Result<std::string> GetServiceInstanceGUID(
      const std::string& serviceInstanceName) = 0;
  // The offering of the instance.
  virtual core::Result<Service> GetServiceMetadata(const std::string& serviceInstanceGUID) = 0;
  // The plan of the instance.
  virtual core::Result<ServicePlan> GetServicePlan(const std::string& serviceInstanceGUID) = 0;
  // Every offering of the targeted space, in the API's order, over all pages.
  virtual core::Result<std::vector<SpaceService>> ListSpaceServices() = 0;
};

}  // namespace cf
