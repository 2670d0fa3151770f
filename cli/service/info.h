// A resolved service instance: its name as typed, GUID, the catalog
// identifiers of its offering and plan, and the lifecycle API's base URL.
#pragma once

#include <memory>
#include <string>

#include "cli/url/url.h"

namespace service {

struct Info {
  std::string Name;
  std::string GUID;
  std::string ServiceUniqueID;
  std::string PlanUniqueID;
  // Shared with the request builders, which change it in place.
  std::shared_ptr<url::URL> KovoApiUrl;
};

}  // namespace service
