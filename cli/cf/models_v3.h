// Cloud Foundry API v3 resources as the platform client reads them on a
// foundation without API v2. Same reading rules as the v2 records: text
// fields, absent or null keys leave them empty, keys match in any letter
// case, all other keys are ignored.
#pragma once

#include <string>
#include <vector>

#include "cli/json/json.h"

namespace cf {

struct V3Data {
  std::string Guid;

  void Bind(json::Fields& f);
};

// The resource a relationship points to, under "data".
struct V3Relationship {
  V3Data Data;

  void Bind(json::Fields& f);
};

struct V3InstanceRelationships {
  V3Relationship ServicePlan;  // absent for a user-provided instance

  void Bind(json::Fields& f);
};

// One service instance ("type" is "managed" or "user-provided").
struct V3ServiceInstance {
  std::string Guid;
  std::string Name;
  std::string Type;
  V3InstanceRelationships Relationships;

  void Bind(json::Fields& f);
};

// A list of service instances (the name filter gives at most a few).
struct V3ServiceInstances {
  std::vector<V3ServiceInstance> Resources;

  void Bind(json::Fields& f);
};

// An entry of the broker's catalog: its identifier and its metadata, a
// JSON value kept as compact text (empty when null or absent).
struct V3BrokerCatalog {
  std::string Id;
  std::string Metadata;

  void Bind(json::Fields& f);
};

struct V3ServiceOffering {
  std::string Guid;
  std::string Name;
  V3BrokerCatalog BrokerCatalog;

  void Bind(json::Fields& f);
};

struct V3PlanRelationships {
  V3Relationship ServiceOffering;

  void Bind(json::Fields& f);
};

struct V3Included {
  std::vector<V3ServiceOffering> ServiceOfferings;

  void Bind(json::Fields& f);
};

// A plan read with its offering included.
struct V3ServicePlan {
  std::string Guid;
  V3BrokerCatalog BrokerCatalog;
  V3PlanRelationships Relationships;
  V3Included Included;

  void Bind(json::Fields& f);
};

struct V3Link {
  std::string Href;  // an absolute URL

  void Bind(json::Fields& f);
};

struct V3Pagination {
  V3Link Next;             // empty Href on the last page
  std::string TotalPages;  // "total_pages" as written: any value, never a failure

  void Bind(json::Fields& f);
};

// One page of service offerings.
struct V3ServiceOfferings {
  std::vector<V3ServiceOffering> Resources;
  V3Pagination Pagination;

  void Bind(json::Fields& f);
};

}  // namespace cf
