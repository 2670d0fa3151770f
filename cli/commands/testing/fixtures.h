// What the command tests share: an instance whose lifecycle API is at a
// given URL, the host's context, canned responses, a parser with a fixed
// verdict, and the report settings of plain and coloured reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "cli/cf/metadata.h"
#include "cli/commands/response.h"
#include "cli/console/report.h"
#include "cli/http/guarded_client.h"
#include "cli/http/http_response.h"
#include "cli/http/testing/canned.h"
#include "cli/json/testing/tree.h"
#include "cli/service/info.h"
#include "cli/url/url.h"

namespace commands {

using CannedClient = http::Canned<http::HTTPClient>;

inline const cf::Metadata kContext{"acme", "dev", "alice", "bearer secret-token"};

// The instance "my-db" (GUID, plan "plan-1", service "svc-1") whose
// lifecycle API is at base.
inline service::Info Instance(const std::string& base = "https://api.example",
                              const std::string& guid = "g-1") {
  service::Info i;
  i.Name = "my-db";
  i.GUID = guid;
  i.PlanUniqueID = "plan-1";
  i.ServiceUniqueID = "svc-1";
  auto u = url::Parse(base);
  EXPECT_TRUE(u.ok()) << base;
  if (u.ok()) i.KovoApiUrl = std::make_shared<url::URL>(*u);
  return i;
}

inline http::Response CannedResponse(int code, std::string body = "") {
  http::Response r;
  r.StatusCode = code;
  r.Body = std::move(body);
  return r;
}

// Gives a fixed verdict after filling the record, if any, from a fixed
// body; keeps the status it was shown and whether it was given a record.
class FixedParser : public ResponseParser {
 public:
  explicit FixedParser(core::Status verdict, std::string body = "{}")
      : verdict_(std::move(verdict)), body_(std::move(body)) {}
  core::Status Parse(const http::Response& resp, const Target& v) const override {
    status = resp.StatusCode;
    hadTarget = static_cast<bool>(v);
    if (v) {
      EXPECT_TRUE(json::Bind(*json::ParseWhole(body_), v).ok());
    }
    return verdict_;
  }
  mutable int status = 0;
  mutable bool hadTarget = false;

 private:
  core::Status verdict_;
  std::string body_;
};

// Reports without colour and without a trace file; and with colour.
inline const console::ReportSettings kPlainReport{};
inline const console::ReportSettings kColoredReport{.color = true, .trace = std::nullopt};

}  // namespace commands
