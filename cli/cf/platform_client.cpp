#include "cli/cf/platform_client.h"

#include <utility>
#include <variant>

namespace cf {

Client NewClient(CliConnection& cliConnection) { return Client(cliConnection); }

core::Result<Metadata> Client::GetMetadata() {
  auto org = getCurrentOrg();
  if (!org.ok()) return org.error();
  auto space = getCurrentSpace();
  if (!space.ok()) return space.error();
  auto user = username();
  if (!user.ok()) return user.error();
  auto token = accessToken();
  if (!token.ok()) return token.error();
  return Metadata{std::move(*org), std::move(*space), std::move(*user), std::move(*token)};
}

core::Result<std::string> Client::getCurrentOrg() {
  auto org = cliConnection_->GetCurrentOrg();
  if (!org.ok()) return org.error();
  return std::move(org->Name);
}

core::Result<std::string> Client::getCurrentSpace() {
  auto space = cliConnection_->GetCurrentSpace();
  if (!space.ok()) return space.error();
  return std::move(space->Name);
}

core::Result<std::string> Client::username() {
  auto user = cliConnection_->Username();
  if (!user.ok()) return user.error();
  if (user->empty()) return core::Fail("username is empty");
  return user;
}

core::Result<std::string> Client::accessToken() {
  auto token = cliConnection_->AccessToken();
  if (!token.ok()) return token.error();
  if (token->empty()) return core::Fail("access token is empty");
  return token;
}

template <class T>
std::optional<core::Result<T>> Client::fromV2(V2Result<T> result) {
  if (auto* answer = std::get_if<core::Result<T>>(&result)) return std::move(*answer);
  v2Off_ = true;
  return std::nullopt;
}

core::Result<std::string> Client::GetServiceInstanceGUID(const std::string& serviceInstanceName) {
  std::optional<core::Error> hostFailure;
  if (!v2Off_) {
    auto guid = v2_.InstanceGUID(serviceInstanceName);
    if (auto* off = std::get_if<V2Off>(&guid)) {
      hostFailure = off->hostFailure;
      v2Off_ = true;
    } else {
      return std::get<core::Result<std::string>>(std::move(guid));
    }
  }
  auto instance = v3_.InstanceByName(serviceInstanceName, hostFailure);
  if (!instance.ok()) return core::Wrap("failed to get service-instance guid", instance.error());
  std::string guid = instance->Guid;
  instancesV3_[guid] = std::move(*instance);
  return guid;
}

core::Result<PlanWithOffering> Client::resolveV3(const std::string& serviceInstanceGUID) {
  if (auto known = plansV3_.find(serviceInstanceGUID); known != plansV3_.end())
    return known->second;
  auto known = instancesV3_.find(serviceInstanceGUID);
  if (known == instancesV3_.end()) {
    auto instance = v3_.Instance(serviceInstanceGUID);
    if (!instance.ok()) return instance.error();
    known = instancesV3_.emplace(serviceInstanceGUID, std::move(*instance)).first;
  }
  auto planGUID = V3Reader::PlanGUID(known->second, serviceInstanceGUID);
  if (!planGUID.ok()) return planGUID.error();
  auto plan = v3_.Plan(*planGUID);
  if (!plan.ok()) return plan.error();
  plansV3_[serviceInstanceGUID] = *plan;
  return plan;
}

core::Result<Service> Client::GetServiceMetadata(const std::string& serviceInstanceGUID) {
  if (!v2Off_) {
    if (auto service = fromV2(v2_.Offering(serviceInstanceGUID))) return std::move(*service);
  }
  auto plan = resolveV3(serviceInstanceGUID);
  if (!plan.ok()) return plan.error();
  return Service{std::move(plan->offering)};
}

core::Result<ServicePlan> Client::GetServicePlan(const std::string& serviceInstanceGUID) {
  if (!v2Off_) {
    if (auto plan = fromV2(v2_.Plan(serviceInstanceGUID))) return std::move(*plan);
  }
  auto plan = resolveV3(serviceInstanceGUID);
  if (!plan.ok()) return plan.error();
  return ServicePlan{ServicePlanEntity{std::move(plan->planID)}};
}

core::Result<std::vector<SpaceService>> Client::ListSpaceServices() {
  auto space = cliConnection_->GetCurrentSpace();
  if (!space.ok()) return space.error();
  if (!v2Off_) {
    if (auto services = fromV2(v2_.Offerings(space->Guid))) return std::move(*services);
  }
  return v3_.Offerings(space->Guid);
}

}  // namespace cf
