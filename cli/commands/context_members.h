// Members of a listing or status body named like the report's own context
// ("Metadata" with Org, Space, User and Token, and "ServiceInstanceName").
// They are decoded like any other member, so a value of the wrong type
// still fails the decoding, but what they hold is dropped: the lifecycle
// API cannot change the org, space, user, token or instance name of a
// report.
#pragma once

#include <string>

#include "cli/json/json.h"

namespace commands {

struct ContextMembers {
  struct Context {
    std::string Org;
    std::string Space;
    std::string User;
    std::string Token;
    void Bind(json::Fields& f) {
      f.Text("Org", Org);
      f.Text("Space", Space);
      f.Text("User", User);
      f.Text("Token", Token);
    }
  };
  Context Metadata;
  std::string ServiceInstanceName;

  void Bind(json::Fields& f) {
    f.Record("Metadata", Metadata);
    f.Text("ServiceInstanceName", ServiceInstanceName);
  }
};

}  // namespace commands
