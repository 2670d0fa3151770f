// The restore-point capability check: asks the lifecycle API's "/info"
// endpoint (without the user's token) which recovery features it offers and
// refuses restore points it cannot serve.
#pragma once

#include <string>

#include "cli/core/result.h"
#include "cli/http/guarded_client.h"
#include "cli/json/json.h"

namespace kovo {

// Sends a request; the guarded HTTP client is one.
using Doer = http::HTTPClient;

struct Features {
  bool IncrementalRecovery = false;
  bool PointInTimeRecovery = false;
  void Bind(json::Fields& f) {
    f.Bool("incremental_recovery", IncrementalRecovery);
    f.Bool("point_in_time_recovery", PointInTimeRecovery);
  }
};

// The "/info" body.
struct FeaturesInfo {
  kovo::Features Features;
  void Bind(json::Fields& f) { f.Record("features", Features); }
};

class Client {
 public:
  // url: the base URL as text, before any request path was joined onto it.
  Client(std::string url, Doer& client) : url_(std::move(url)), client_(&client) {}

  // GET url + "/info"; 404 means no restore points at all. "latest" and
  // "full-only" need incremental recovery, "point-in-time" point-in-time
  // recovery; other words pass once "/info" answered 200.
  core::Status CheckRestorePointSupport(const std::string& restorePoint) const;

 private:
  std::string url_;
  Doer* client_;
};

Client NewClient(std::string kovoApiURL, Doer& client);

}  // namespace kovo
