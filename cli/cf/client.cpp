#include "cli/cf/client.h"

#include <set>
#include <utility>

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
  auto org = cliConnection->GetCurrentOrg();
  if (!org.ok()) return org.error();
  return std::move(org->Name);
}

core::Result<std::string> Client::getCurrentSpace() {
  auto space = cliConnection->GetCurrentSpace();
  if (!space.ok()) return space.error();
  return std::move(space->Name);
}

core::Result<std::string> Client::username() {
  auto user = cliConnection->Username();
  if (!user.ok()) return user.error();
  if (user->empty()) return core::Fail("username is empty");
  return user;
}

core::Result<std::string> Client::accessToken() {
  auto token = cliConnection->AccessToken();
  if (!token.ok()) return token.error();
  if (token->empty()) return core::Fail("access token is empty");
  return token;
}

core::Result<std::string> Client::GetServiceInstanceGUID(const std::string& serviceInstanceName) {
  auto lines =
      cliConnection->CliCommandWithoutTerminalOutput({"service", serviceInstanceName, "--guid"});
  if (!lines.ok()) return core::Wrap("failed to get service-instance guid", lines.error());
  if (lines->empty())
    return core::Fail("failed to get service-instance guid: the host gave no output");
  return std::move(lines->front());
}

core::Result<std::string> Client::curl(const std::string& path) {
  auto lines = cliConnection->CliCommandWithoutTerminalOutput({"curl", path});
  if (!lines.ok()) return lines.error();
  std::string joined;
  for (const auto& line : *lines) joined += line;
  return joined;
}

core::Result<ServiceInstance> Client::getServiceInstance(const std::string& serviceInstanceGUID) {
  const std::string path = "/v2/service_instances/" + serviceInstanceGUID;
  auto body = curl(path);
  if (!body.ok()) return core::Wrap("failed to get " + path, body.error());
  ServiceInstance instance;
  if (auto decoded = json::DecodeFirst(*body, instance); !decoded.ok()) {
    return core::Wrap("failed to unmarshal response " + path, decoded.error());
  }
  return instance;
}

core::Result<Service> Client::getServiceGUID(const ServiceInstance& serviceInstance) {
  const std::string path = "/v2/services/" + serviceInstance.Entity.ServiceGUID;
  auto body = curl(path);
  if (!body.ok()) return core::Wrap("failed to get " + path + " err", body.error());
  Service service;
  if (auto decoded = json::DecodeWhole(*body, service); !decoded.ok()) {
    return core::Wrap("failed to unmarshal response " + path + " err", decoded.error());
  }
  return service;
}

core::Result<Service> Client::GetServiceMetadata(const std::string& serviceInstanceGUID) {
  auto instance = getServiceInstance(serviceInstanceGUID);
  if (!instance.ok()) return instance.error();
  return getServiceGUID(*instance);
}

core::Result<ServicePlan> Client::GetServicePlan(const std::string& serviceInstanceGUID) {
  auto instance = getServiceInstance(serviceInstanceGUID);
  if (!instance.ok()) return instance.error();
  const std::string& path = instance->Entity.ServicePlanUrl;
  auto body = curl(path);
  if (!body.ok()) {
    return core::Wrap(
        "failed to get service plan belonging to service instance " + serviceInstanceGUID,
        body.error());
  }
  ServicePlan plan;
  if (auto decoded = json::DecodeWhole(*body, plan); !decoded.ok()) {
    return core::Wrap("failed to unmarshal response " + path, decoded.error());
  }
  return plan;
}

core::Result<std::vector<SpaceService>> Client::ListSpaceServices() {
  auto space = cliConnection->GetCurrentSpace();
  if (!space.ok()) return space.error();

  std::vector<SpaceService> services;
  std::set<std::string> read;
  std::string path = "/v2/spaces/" + space->Guid + "/services";
  while (!path.empty()) {
    read.insert(path);
    auto body = curl(path);
    if (!body.ok()) return body.error();
    SpaceServices page;
    if (auto decoded = json::DecodeWhole(*body, page); !decoded.ok()) {
      return core::Wrap("error unmarshaling " + path + " response", decoded.error());
    }
    for (auto& resource : page.Resources) services.push_back(std::move(resource.Entity));
    // Pages that link back would otherwise be read forever.
    if (read.count(page.NextUrl) != 0) {
      return core::Fail("next_url " + page.NextUrl + " repeats a page already read");
    }
    path = std::move(page.NextUrl);
  }
  return services;
}

}  // namespace cf
