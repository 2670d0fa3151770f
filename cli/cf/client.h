// The platform client: the user's context and Cloud Foundry API reads, all
// through the host connection (API reads are host "curl" commands). It
// prints nothing and keeps nothing across invocations. API v2 is read
// first; once an answer shows that v2 is switched off or removed, this
// client reads API v3 for the rest of the invocation, remembering the
// instances it has read so that one resolution reads each resource once.
// An answer that is a Cloud Controller error document fails its read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/cf/cf_client.h"
#include "cli/cf/cli_connection.h"
#include "cli/cf/metadata.h"
#include "cli/cf/models.h"
#include "cli/cf/models_v3.h"
#include "cli/core/result.h"

namespace cf {

class Client : public CFClient {
 public:
  // Refers to the connection without owning it; it must outlive the client.
  explicit Client(CliConnection& cliConnection) : cliConnection(&cliConnection) {}

  // Org and space names, user name and access token; an empty user name or
  // token is refused, empty org or space names are not.
  core::Result<Metadata> GetMetadata();

  core::Result<std::string> GetServiceInstanceGUID(const std::string& serviceInstanceName) override;
  core::Result<Service> GetServiceMetadata(const std::string& serviceInstanceGUID) override;
  core::Result<ServicePlan> GetServicePlan(const std::string& serviceInstanceGUID) override;
  // Follows "next_url" (v3: "pagination.next.href") until it is empty;
  // refuses a link that leads back to a page already read in this listing.
  core::Result<std::vector<SpaceService>> ListSpaceServices() override;

 private:
  core::Result<std::string> getCurrentOrg();
  core::Result<std::string> getCurrentSpace();
  core::Result<std::string> username();
  core::Result<std::string> accessToken();
  core::Result<ServiceInstance> getServiceInstance(const std::string& serviceInstanceGUID);
  core::Result<Service> getServiceGUID(const ServiceInstance& serviceInstance);
  // Runs "curl PATH" and joins the output lines with nothing between them.
  core::Result<std::string> curl(const std::string& path);
  // curl, then the answer's meaning: a Cloud Controller error document
  // fails with the API's words; on a v2 path, an answer that says v2 is
  // off sets v2Off and fails too (callers then read v3).
  core::Result<std::string> read(const std::string& path, bool v2, bool first_value);

  // API v3, once v2 is off.
  // hostFailure: the failure of "service NAME --guid" that showed v2 off,
  // given back when the v3 answer is not a list.
  core::Result<std::string> instanceGUIDV3(const std::string& serviceInstanceName,
                                           const std::optional<core::Error>& hostFailure);
  core::Result<V3ServiceInstance> instanceV3(const std::string& serviceInstanceGUID);
  core::Result<std::string> planGUIDV3(const std::string& serviceInstanceGUID);
  core::Result<ServicePlan> servicePlanV3(const std::string& serviceInstanceGUID);
  core::Result<std::vector<SpaceService>> listSpaceServicesV3(const std::string& spaceGUID);

  CliConnection* cliConnection;
  bool v2Off = false;
  std::map<std::string, V3ServiceInstance> instancesV3;  // by GUID
};

Client NewClient(CliConnection& cliConnection);

}  // namespace cf
