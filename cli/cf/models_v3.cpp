#include "cli/cf/models_v3.h"

namespace cf {

void V3Data::Bind(json::Fields& f) { f.Text("guid", Guid); }

void V3Relationship::Bind(json::Fields& f) { f.Record("data", Data); }

void V3InstanceRelationships::Bind(json::Fields& f) { f.Record("service_plan", ServicePlan); }

void V3ServiceInstance::Bind(json::Fields& f) {
  f.Text("guid", Guid);
  f.Text("name", Name);
  f.Text("type", Type);
  f.Record("relationships", Relationships);
}

void V3ServiceInstances::Bind(json::Fields& f) { f.List("resources", Resources); }

void V3BrokerCatalog::Bind(json::Fields& f) {
  f.Text("id", Id);
  f.Raw("metadata", Metadata);
}

void V3ServiceOffering::Bind(json::Fields& f) {
  f.Text("guid", Guid);
  f.Text("name", Name);
  f.Record("broker_catalog", BrokerCatalog);
}

void V3PlanRelationships::Bind(json::Fields& f) { f.Record("service_offering", ServiceOffering); }

void V3Included::Bind(json::Fields& f) { f.List("service_offerings", ServiceOfferings); }

void V3ServicePlan::Bind(json::Fields& f) {
  f.Text("guid", Guid);
  f.Record("broker_catalog", BrokerCatalog);
  f.Record("relationships", Relationships);
  f.Record("included", Included);
}

void V3Link::Bind(json::Fields& f) { f.Text("href", Href); }

void V3Pagination::Bind(json::Fields& f) {
  f.Record("next", Next);
  f.Raw("total_pages", TotalPages);
}

void V3ServiceOfferings::Bind(json::Fields& f) {
  f.List("resources", Resources);
  f.Record("pagination", Pagination);
}

}  // namespace cf
