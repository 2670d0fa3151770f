// Cloud Foundry API resources as the platform client reads them. Every field
// is text; a key that is absent or null leaves its field empty. Keys match in
// any letter case; all other keys are ignored.
#pragma once

#include <string>
#include <vector>

#include "cli/json/json.h"

namespace cf {

// One service offering. Extra is the catalog extension, a JSON document
// carried as text and decoded by its readers.
struct SpaceService {
  std::string Extra;
  std::string Name;
  std::string UniqueID;

  void Bind(json::Fields& f);
};

// The answer for one offering: its entity.
struct Service {
  SpaceService Service;

  void Bind(json::Fields& f);
};

struct ServiceInstanceEntity {
  std::string ServiceGUID;
  std::string ServicePlanUrl;  // API path of the instance's plan

  void Bind(json::Fields& f);
};

struct ServiceInstance {
  ServiceInstanceEntity Entity;

  void Bind(json::Fields& f);
};

struct ServicePlanEntity {
  std::string UniqueID;

  void Bind(json::Fields& f);
};

struct ServicePlan {
  ServicePlanEntity Entity;

  void Bind(json::Fields& f);
};

// One item of a page of the space's offerings.
struct SpaceServiceResource {
  SpaceService Entity;

  void Bind(json::Fields& f);
};

// One page of the space's offerings; NextUrl is empty on the last page.
struct SpaceServices {
  std::vector<SpaceServiceResource> Resources;
  std::string NextUrl;
  std::string TotalPages;  // "total_pages" as written: any value, never a failure

  void Bind(json::Fields& f);
};

}  // namespace cf
