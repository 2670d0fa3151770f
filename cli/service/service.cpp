/*
 * Resolves a service instance name into an Info record. InfoFromCF gets the GUID first, since the
 * metadata and plan lookups both need it, and then takes the lifecycle API URL from the JSON in
 * the offering's Extra. The first failure ends the lookup with an error that says which step
 * failed.
 */
#include "cli/service/service.h"

#include <memory>
#include <utility>

#include "cli/json/json.h"
#include "cli/url/url.h"

namespace service {
namespace {

// The lifecycle API URL from the offering's catalog extension.
core::Result<std::shared_ptr<url::URL>> getKOVOLifeCycleURL(const cf::SpaceService& s) {
  // Bind ties JSON keys to the members. A key that is not decoded leaves its default, false or
  // empty, which the checks below rely on.
  struct {
    bool KOVO = false;
    std::string KovoApi;

    void Bind(json::Fields& f) {
      f.Bool("kovo", KOVO);
      f.Text("kovoAPI", KovoApi);
    }
  } extension;
  // Whatever the decoding filled counts; a malformed or missing extension
  // simply leaves the offering unsupported.
  (void)json::DecodeWhole(s.Extra, extension);

  // An extension of {} stops here, while {"kovo":true} passes and fails below with "empty URL".
  if (!extension.KOVO) return core::Fail("service \"" + s.Name + "\" does not support backups");
  // The URL is named without its password, in this line and in the cause.
  const std::string invalid = "service \"" + s.Name + "\" does not have a valid kovoAPI URL \"" +
                              url::ShownText(extension.KovoApi) + "\"";
  if (extension.KovoApi.empty()) return core::Fail(invalid + ": empty URL");
  auto parsed = url::ParseShown(extension.KovoApi);
  if (!parsed.ok()) return core::Wrap(invalid, parsed.error());
  return std::make_shared<url::URL>(std::move(*parsed));
}

}  // namespace

core::Result<Info> InfoFromCF(const std::string& serviceInstanceName, cf::CFClient& cfClient) {
  auto guid = cfClient.GetServiceInstanceGUID(serviceInstanceName);
  if (!guid.ok()) {
    return core::Wrap(
        "failed to get service instance guid for service instance " + serviceInstanceName,
        guid.error());
  }
  auto service = cfClient.GetServiceMetadata(*guid);
  if (!service.ok()) {
    return core::Wrap(
        "failed to get service metadata belonging to service instance " + serviceInstanceName,
        service.error());
  }
  auto plan = cfClient.GetServicePlan(*guid);
  if (!plan.ok()) {
    return core::Wrap(
        "failed to get service plan belonging to service instance " + serviceInstanceName,
        plan.error());
  }
  // A non-const reference, so that UniqueID can be moved out at the end. The URL is read from the
  // offering before that.
  cf::SpaceService& offering = service->Service;
  auto apiUrl = getKOVOLifeCycleURL(offering);
  // Returned without a further prefix, as these messages already name the service.
  if (!apiUrl.ok()) return apiUrl.error();

  // The order must follow the fields of Info: the first four are all strings, so a swap would
  // still compile.
  return Info{serviceInstanceName, std::move(*guid), std::move(offering.UniqueID),
              std::move(plan->Entity.UniqueID), std::move(*apiUrl)};
}

}  // namespace service
