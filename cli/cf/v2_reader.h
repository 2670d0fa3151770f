// Reads of Cloud Foundry API v2 through the host: the instance GUID by the
// host's own "service NAME --guid", the offering and the plan of an
// instance, and the offerings of a space. Keeps no state: the instance is
// read anew by every operation that needs it. A read whose answer says that
// v2 is switched off or removed gives V2Off, and the caller reads v3.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/cf/cli_connection.h"
#include "cli/cf/models_v2.h"
#include "cli/core/result.h"

namespace cf {

// API v2 is switched off or removed.
struct V2Off {
  // The host's failure that said so, when it was the host's "service"
  // command rather than an answer.
  std::optional<core::Error> hostFailure;
};

template <class T>
using V2Result = std::variant<core::Result<T>, V2Off>;

class V2Reader {
 public:
  // Refers to the connection without owning it.
  explicit V2Reader(CliConnection& connection) : connection_(&connection) {}

  // The first line of the host's answer, unchanged.
  V2Result<std::string> InstanceGUID(const std::string& instanceName) const;
  // The instance, then the offering it names.
  V2Result<Service> Offering(const std::string& instanceGUID) const;
  // The instance, then the plan at the path it gives.
  V2Result<ServicePlan> Plan(const std::string& instanceGUID) const;
  // Every page from /v2/spaces/GUID/services on, by "next_url"; only the
  // first answer may say that v2 is off.
  V2Result<std::vector<SpaceService>> Offerings(const std::string& spaceGUID) const;

 private:
  V2Result<ServiceInstance> instance(const std::string& instanceGUID) const;

  CliConnection* connection_;
};

}  // namespace cf
