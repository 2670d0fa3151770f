/*
 * Turns the offerings a platform client returns into one flag per service, then prints them as a
 * heading and a table. NewMarketplace does the fetching and decoding and stops at the first error,
 * so a failed read yields no record for PrintMarketplace to show.
 */
#include "cli/commands/marketplace.h"

#include <ostream>

#include "cli/console/report.h"

namespace commands {

void catalogMetadata::Bind(json::Fields& f) { f.Bool("kovo", KOVO); }

core::Result<Marketplace> NewMarketplace(cf::CFClient& client, const cf::Metadata& cfMetadata) {
  auto offerings = client.ListSpaceServices();
  if (!offerings.ok()) return offerings.error();
  Marketplace marketplace;
  for (const auto& offering : *offerings) {
    // A fresh record per offering starts at false. Were it declared outside the loop, an extension
    // such as "{}" after a supported offering would inherit that offering's true.
    catalogMetadata catalog;
    // A broker need not publish catalog metadata: an absent or null "extra"
    // reaches us as empty text and means the offering has no lifecycle API.
    if (offering.Extra.empty()) {
      marketplace.ServiceBrokers.push_back({offering.Name, false});
      continue;
    }
    if (auto decoded = json::DecodeWhole(offering.Extra, catalog); !decoded.ok()) {
      return core::Wrap("failed to parse service offering catalog", decoded.error());
    }
    marketplace.ServiceBrokers.push_back({offering.Name, catalog.KOVO});
  }
  marketplace.Org = cfMetadata.Org;
  marketplace.Space = cfMetadata.Space;
  marketplace.User = cfMetadata.User;
  return marketplace;
}

void Marketplace::PrintMarketplace(std::ostream& w, const console::ReportSettings& settings) const {
  console::ReportConsole ui = console::OpenReport(w, settings);
  ui.WriteLine("Getting services from marketplace in org %s / space %s as %s...", ui.Highlight(Org),
               ui.Highlight(Space), ui.Highlight(User));
  auto table = ui.NewTable({"service", "supports KOVO"});
  for (const auto& broker : ServiceBrokers) {
    table.AddRow({broker.Name, broker.KOVO ? "yes" : "no"});
  }
  table.Render();
}

}  // namespace commands
