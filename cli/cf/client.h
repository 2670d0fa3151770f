// The platform client: the user's context and Cloud Foundry API reads, all
// through the host connection (API reads are host "curl" commands). It keeps
// no cache, prints nothing and asks the host afresh on every operation.
#pragma once

#include <string>
#include <vector>

#include "cli/cf/cf_client.h"
#include "cli/cf/cli_connection.h"
#include "cli/cf/metadata.h"
#include "cli/cf/models.h"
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
  // Follows "next_url" until it is empty; refuses a "next_url" that leads
  // back to a page already read in this listing.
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

  CliConnection* cliConnection;
};

Client NewClient(CliConnection& cliConnection);

}  // namespace cf
