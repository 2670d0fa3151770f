// Members of a listing or status body named like the report's own context
// ("Metadata" with Org, Space, User and Token, and "ServiceInstanceName").
// They are decoded like any other member, so a value of the wrong type
// still fails the decoding, but what they hold is dropped: the lifecycle
// API cannot change the org, space, user, token or instance name of a
// report. ParseReport judges a report's answer with them dropped.
#pragma once

#include <string>

#include "cli/commands/response.h"
#include "cli/core/result.h"
#include "cli/http/http_response.h"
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

// Judges the answer of a report's request, its body decoded into the
// report's record and its context members dropped.
template <typename Record>
core::Status ParseReport(const ResponseParser& parser, const http::Response& response,
                         Record& record) {
  ContextMembers dropped;
  return parser.Parse(response, [&record, &dropped](json::Fields& f) {
    record.Bind(f);
    dropped.Bind(f);
  });
}

}  // namespace commands
