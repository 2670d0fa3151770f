#include "cli/cf/models_v2.h"

namespace cf {

void SpaceService::Bind(json::Fields& f) {
  f.Text("extra", Extra);
  f.Text("label", Name);
  f.Text("unique_id", UniqueID);
}

void Service::Bind(json::Fields& f) { f.Record("entity", Service); }

void ServiceInstanceEntity::Bind(json::Fields& f) {
  f.Text("service_guid", ServiceGUID);
  f.Text("service_plan_url", ServicePlanUrl);
}

void ServiceInstance::Bind(json::Fields& f) { f.Record("entity", Entity); }

void ServicePlanEntity::Bind(json::Fields& f) { f.Text("unique_id", UniqueID); }

void ServicePlan::Bind(json::Fields& f) { f.Record("entity", Entity); }

void SpaceServiceResource::Bind(json::Fields& f) { f.Record("entity", Entity); }

void SpaceServices::Bind(json::Fields& f) {
  f.List("resources", Resources);
  f.Text("next_url", NextUrl);
  f.Raw("total_pages", TotalPages);
}

}  // namespace cf
