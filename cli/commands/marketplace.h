// The marketplace listing: every service offering of the targeted space with
// its "kovo" flag, read through the platform client alone (no lifecycle API
// call). All data is gathered before anything is printed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cf/cf_client.h"
#include "cli/cf/metadata.h"
#include "cli/console/report.h"
#include "cli/core/result.h"
#include "cli/json/json.h"

namespace commands {

// What the listing reads of an offering's catalog extension.
struct catalogMetadata {
  bool KOVO = false;

  void Bind(json::Fields& f);
};

// One offering: its label and whether it supports the plugin's operations.
struct ServiceBroker {
  std::string Name;
  bool KOVO = false;
};

// The offerings in the API's order and the user's context (the token is not
// kept).
struct Marketplace {
  std::vector<ServiceBroker> ServiceBrokers;
  std::string Org;
  std::string Space;
  std::string User;

  // The heading and the "service" / "supports KOVO" table.
  void PrintMarketplace(std::ostream& w, const console::ReportSettings& settings) const;
};

// Reads the space's offerings and decodes each catalog extension as one
// whole JSON document. An empty extension (the offering publishes no catalog
// metadata) is listed as not supported; any other extension that does not
// decode fails the whole listing with "failed to parse service offering
// catalog: %s"; failures of the client pass unchanged.
core::Result<Marketplace> NewMarketplace(cf::CFClient& client, const cf::Metadata& cfMetadata);

}  // namespace commands
