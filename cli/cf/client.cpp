/*
 * Reads the user's context and the service data behind an instance through the host connection. An
 * API answer goes from curl, which joins its lines, to read, which judges it, and then to the JSON
 * decoder the calling method picks. v2Off steers the lookups: it starts false, is set by a host
 * failure or a v2 answer, and is not reset here. After a failed v2 read the lookups consult it to
 * choose between going on with v3 and giving the error back.
 */
#include "cli/cf/client.h"

#include <set>
#include <utility>

#include "cli/cf/answer.h"

namespace cf {

Client NewClient(CliConnection& cliConnection) { return Client(cliConnection); }

// Asks in a fixed order and stops at the first failure, so when several values are unavailable the
// organisation's error is the one reported, then the space's, the user's and the token's.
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
  if (v2Off) return instanceGUIDV3(serviceInstanceName, std::nullopt);
  auto lines =
      cliConnection->CliCommandWithoutTerminalOutput({"service", serviceInstanceName, "--guid"});
  if (!lines.ok()) {
    // The host's failure is handed on so that instanceGUIDV3 can report it if v3 gives no usable
    // list; with v2Off already set above, there is no such failure to keep.
    if (V2DisabledFailure(lines.error())) {
      v2Off = true;
      return instanceGUIDV3(serviceInstanceName, lines.error());
    }
    return core::Wrap("failed to get service-instance guid", lines.error());
  }
  if (lines->empty())
    return core::Fail("failed to get service-instance guid: the host gave no output");
  return std::move(lines->front());
}

core::Result<std::string> Client::curl(const std::string& path) {
  auto lines = cliConnection->CliCommandWithoutTerminalOutput({"curl", path});
  if (!lines.ok()) return lines.error();
  std::string joined;
  // The host has stripped the line ends. A JSON string cannot hold a raw line break, so inside one
  // document the dropped ends were only white space between tokens.
  for (const auto& line : *lines) joined += line;
  return joined;
}

core::Result<std::string> Client::read(const std::string& path, bool v2, bool first_value) {
  auto body = curl(path);
  if (!body.ok()) return body.error();
  // Must come before the error document check: the CF-NotFound document with code 10000 is an
  // error document too, and would be reported as a plain failure without v2Off being set.
  if (v2 && V2Disabled(*body, first_value)) {
    v2Off = true;
    return core::Fail("API v2 is switched off");
  }
  if (auto failure = CloudControllerError(*body, first_value)) return *failure;
  return body;
}

core::Result<ServiceInstance> Client::getServiceInstance(const std::string& serviceInstanceGUID) {
  const std::string path = "/v2/service_instances/" + serviceInstanceGUID;
  // first_value is true here to match DecodeFirst below: text after the first JSON value is
  // ignored both in judging and in decoding. The reads that decode with DecodeWhole pass false.
  auto body = read(path, true, true);
  if (!body.ok()) return core::Wrap("failed to get " + path, body.error());
  ServiceInstance instance;
  if (auto decoded = json::DecodeFirst(*body, instance); !decoded.ok()) {
    return core::Wrap("failed to unmarshal response " + path, decoded.error());
  }
  return instance;
}

core::Result<Service> Client::getServiceGUID(const ServiceInstance& serviceInstance) {
  const std::string path = "/v2/services/" + serviceInstance.Entity.ServiceGUID;
  auto body = read(path, true, false);
  if (!body.ok()) return core::Wrap("failed to get " + path + " err", body.error());
  Service service;
  if (auto decoded = json::DecodeWhole(*body, service); !decoded.ok()) {
    return core::Wrap("failed to unmarshal response " + path + " err", decoded.error());
  }
  return service;
}

core::Result<Service> Client::GetServiceMetadata(const std::string& serviceInstanceGUID) {
  if (!v2Off) {
    auto instance = getServiceInstance(serviceInstanceGUID);
    if (instance.ok()) {
      auto service = getServiceGUID(*instance);
      // Falls through to v3 only when this very read turned v2Off on; a success or an unrelated
      // failure is final.
      if (service.ok() || !v2Off) return service;
    } else if (!v2Off) {
      return instance.error();
    }
  }
  // Without v2 the offering comes with the plan; here the instance must
  // have one.
  auto plan = planGUIDV3(serviceInstanceGUID);
  if (!plan.ok()) return plan.error();
  // The Service is empty on purpose of this path: success means only that the instance has a plan.
  // The offering itself is in the Offering member that servicePlanV3 fills, so callers must not
  // expect it here.
  return Service{};
}

core::Result<ServicePlan> Client::GetServicePlan(const std::string& serviceInstanceGUID) {
  if (!v2Off) {
    auto instance = getServiceInstance(serviceInstanceGUID);
    if (!instance.ok()) {
      if (!v2Off) return instance.error();
    } else {
      // Refers into `instance`, which stays alive for the whole branch, including the error texts
      // that name the path.
      const std::string& path = instance->Entity.ServicePlanUrl;
      auto body = read(path, true, false);
      if (!body.ok()) {
        if (!v2Off) {
          return core::Wrap(
              "failed to get service plan belonging to service instance " + serviceInstanceGUID,
              body.error());
        }
      } else {
        ServicePlan plan;
        if (auto decoded = json::DecodeWhole(*body, plan); !decoded.ok()) {
          return core::Wrap("failed to unmarshal response " + path, decoded.error());
        }
        return plan;
      }
    }
  }
  return servicePlanV3(serviceInstanceGUID);
}

core::Result<std::vector<SpaceService>> Client::ListSpaceServices() {
  auto space = cliConnection->GetCurrentSpace();
  if (!space.ok()) return space.error();
  if (v2Off) return listSpaceServicesV3(space->Guid);

  std::vector<SpaceService> services;
  std::set<std::string> seen;
  std::string path = "/v2/spaces/" + space->Guid + "/services";
  while (!path.empty()) {
    seen.insert(path);
    // Only the first page may switch to v3, while nothing has been gathered yet. If page 2
    // answered with the CF-NotFound document, the listing would fail with the API's words instead
    // of mixing v2 and v3 offerings.
    const bool first = seen.size() == 1;
    auto body = read(path, first, false);
    if (!body.ok()) {
      if (first && v2Off) return listSpaceServicesV3(space->Guid);
      return body.error();
    }
    SpaceServices page;
    if (auto decoded = json::DecodeWhole(*body, page); !decoded.ok()) {
      return core::Wrap("error unmarshaling " + path + " response", decoded.error());
    }
    for (auto& resource : page.Resources) services.push_back(std::move(resource.Entity));
    // Pages that link back would otherwise be read forever.
    if (seen.count(page.NextUrl) != 0) {
      return core::Fail("next_url " + page.NextUrl + " repeats a page already read");
    }
    path = std::move(page.NextUrl);
  }
  return services;
}

}  // namespace cf
