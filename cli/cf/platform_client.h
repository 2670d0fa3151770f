// The platform client: the user's context and the Cloud Controller reads,
// all through the host connection (API reads are host "curl" commands). It
// prints nothing and keeps nothing across invocations.
//
// It chooses the API once: reads go to API v2 until an answer says that v2
// is switched off or removed, and from then on to API v3 for the rest of
// the invocation. Under v3 it remembers what it has read of each instance,
// so that one resolution reads each resource once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/cf/cf_client.h"
#include "cli/cf/cli_connection.h"
#include "cli/cf/metadata.h"
#include "cli/cf/models_v2.h"
#include "cli/cf/models_v3.h"
#include "cli/cf/v2_reader.h"
#include "cli/cf/v3_reader.h"
#include "cli/core/result.h"

namespace cf {

class Client : public CFClient {
 public:
  // Refers to the connection without owning it; it must outlive the client.
  explicit Client(CliConnection& cliConnection)
      : cliConnection_(&cliConnection), v2_(cliConnection), v3_(cliConnection) {}

  // Org and space names, user name and access token; an empty user name or
  // token is refused, empty org or space names are not.
  core::Result<Metadata> GetMetadata();

  core::Result<std::string> GetServiceInstanceGUID(const std::string& serviceInstanceName) override;
  core::Result<Service> GetServiceMetadata(const std::string& serviceInstanceGUID) override;
  core::Result<ServicePlan> GetServicePlan(const std::string& serviceInstanceGUID) override;
  core::Result<std::vector<SpaceService>> ListSpaceServices() override;

 private:
  core::Result<std::string> getCurrentOrg();
  core::Result<std::string> getCurrentSpace();
  core::Result<std::string> username();
  core::Result<std::string> accessToken();

  // Takes v2's answer, or notes that v2 is off and gives nothing.
  template <class T>
  std::optional<core::Result<T>> fromV2(V2Result<T> result);
  // The instance's plan and offering under v3, read once per instance.
  core::Result<PlanWithOffering> resolveV3(const std::string& serviceInstanceGUID);

  CliConnection* cliConnection_;
  V2Reader v2_;
  V3Reader v3_;
  bool v2Off_ = false;  // set once, never cleared
  // What v3 answered in this invocation, by instance GUID.
  std::map<std::string, V3ServiceInstance> instancesV3_;
  std::map<std::string, PlanWithOffering> plansV3_;
};

Client NewClient(CliConnection& cliConnection);

}  // namespace cf
