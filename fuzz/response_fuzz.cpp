// Lifecycle API answers as the operations judge them: the input's first byte
// picks the status code and whether the body is missing or was cut off, the
// rest is the body. Every operation gets the same answer from a fake client:
// backup, restore, the listing and the status (with their reports written
// to string streams), the restore-point check, and Response.Parse itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/commands/backup.h"
#include "cli/commands/list.h"
#include "cli/commands/response.h"
#include "cli/commands/restore.h"
#include "cli/commands/status.h"
#include "cli/console/report.h"
#include "cli/kovo/client.h"
#include "cli/url/url.h"
#include "fuzz/require.h"

namespace {

// How this input's reports look; never with a trace file.
console::ReportSettings report;

using fuzz::Require;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Answers every request with the same response.
class FakeClient : public http::HTTPClient {
 public:
  explicit FakeClient(http::Response response) : response_(std::move(response)) {}
  core::Result<http::Response> Do(const http::Request&) override { return response_; }

 private:
  http::Response response_;
};

service::Info NewInfo() {
  auto base = url::Parse("https://kovo.example.com:8443/api/v1");
  Require(base.ok());
  return service::Info{"my-db", "5b2e8f1d", "pg-id", "plan-small",
                       std::make_shared<url::URL>(*base)};
}

// Part of the judgement every operation passes on: a status other than
// 200 fails with the body's user_message or the status code.
void RequireJudged(const core::Status& status, const http::Response& resp) {
  if (resp.StatusCode == 200) return;
  Require(!status.ok());
  const std::string& message = status.error().message;
  const std::string fallback =
      "failed due to server error, status code: " + std::to_string(resp.StatusCode);
  commands::Message body;
  if (resp.HasBody && !resp.BodyError && json::DecodeWhole(resp.Body, body).ok() &&
      !body.Msg.empty()) {
    Require(message == "failed, response: " + body.Msg);
  } else {
    Require(message == fallback);
  }
}

size_t CountLines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

void CheckListing(const http::Response& resp) {
  const cf::Metadata metadata{"acme", "dev", "alice", "bearer token"};
  FakeClient client(resp);
  auto listed = commands::ListBackups(metadata, NewInfo(), 5, client);
  if (!listed.ok()) {
    const std::string& message = listed.error().message;
    Require(resp.StatusCode != 200 || StartsWith(message, "failed to parse response: "));
    RequireJudged(core::Status(listed.error()), resp);
    return;
  }
  Require(resp.StatusCode == 200);
  const auto& backups = listed->Backups;
  for (size_t i = 1; i < backups.size(); ++i) {
    Require(backups[i - 1].Timestamp >= backups[i].Timestamp);
  }
  // The heading, the header row, and one line per line of each ID (the
  // time column always has one).
  size_t rows = 0;
  for (const auto& backup : backups) rows += 1 + CountLines(backup.ID);
  std::ostringstream out;
  listed->Print(out, report);
  Require(CountLines(out.str()) == 2 + rows);
}

void CheckStatus(const http::Response& resp) {
  const cf::Metadata metadata{"acme", "dev", "alice", "bearer token"};
  FakeClient client(resp);
  auto status = commands::GetStatus(metadata, NewInfo(), client);
  if (!status.ok()) {
    Require(resp.StatusCode != 200 ||
            StartsWith(status.error().message, "failed to parse response: "));
    RequireJudged(core::Status(status.error()), resp);
    return;
  }
  Require(resp.StatusCode == 200);
  std::ostringstream out;
  status->Print(out, report);
  Require(CountLines(out.str()) >= 3);
}

void CheckStarts(const http::Response& resp) {
  const cf::Metadata metadata{"acme", "dev", "alice", "bearer token"};
  FakeClient client(resp);
  // A 200 answer accepts the request whatever its body holds.
  const core::Status backup = commands::Backup(metadata, NewInfo(), client);
  Require(backup.ok() == (resp.StatusCode == 200));
  RequireJudged(backup, resp);
  const core::Status restore =
      commands::Restore(metadata, NewInfo(), "backup-3", "latest", "", client);
  Require(restore.ok() == (resp.StatusCode == 200));
  RequireJudged(restore, resp);
}

void CheckRestorePoint(const http::Response& resp) {
  FakeClient client(resp);
  const kovo::Client check = kovo::NewClient("https://kovo.example.com:8443/api/v1", client);
  for (const char* point : {"latest", "point-in-time", "Latest"}) {
    const core::Status supported = check.CheckRestorePointSupport(point);
    if (resp.StatusCode != 200) Require(!supported.ok());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr int kCodes[16] = {200, 200, 200, 200, 200, 200, 200, 200,
                                     201, 202, 204, 301, 404, 409, 500, 503};
  http::Response resp;
  resp.StatusCode = kCodes[data[0] & 0x0F];
  resp.Status = std::to_string(resp.StatusCode) + " Reason";
  resp.HasBody = (data[0] & 0x10) == 0;
  if (resp.HasBody) resp.Body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 0x20) != 0) resp.BodyError = core::Fail("unexpected EOF");
  // Reports with or without colour, never a trace file.
  report.color = (data[0] & 0x40) != 0;

  // Response.Parse without a target: success exactly on 200.
  const commands::Response parser;
  const core::Status judged = parser.Parse(resp, nullptr);
  Require(judged.ok() == (resp.StatusCode == 200));
  RequireJudged(judged, resp);
  if (resp.StatusCode == 200 && !resp.HasBody) {
    commands::Backups target;
    const core::Status empty = parser.Parse(resp, [&target](json::Fields& f) { target.Bind(f); });
    Require(!empty.ok() && empty.error().message == "failed to parse response: empty body");
  }

  CheckListing(resp);
  CheckStatus(resp);
  CheckStarts(resp);
  CheckRestorePoint(resp);
  return 0;
}
