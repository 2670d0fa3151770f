// JSON reading as every decoded document goes through it: the input is a
// document (a Cloud Foundry resource, a catalog extension, a lifecycle API
// body), parsed whole and as a first value and bound to records shaped like
// the plugin's: nested records, lists of records, text, bool, int32, int64,
// raw values kept as compact text.
// Decoding straight from the text must give exactly what parsing into the
// tree and binding it gives (same outcome, same message, same record). The
// input is also written back as a JSON string and as object members, which
// must read back as the same text, and a value written compactly must read
// back as the same value. The Cloud Controller's answers are also read for
// what they say besides a resource (v2 switched off, error documents).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cf/api_answer.h"
#include "cli/cf/models_v2.h"
#include "cli/cf/models_v3.h"
#include "cli/cf/page_key.h"
#include "cli/cf/page_link.h"
#include "cli/cf/pages.h"
#include "cli/cf/v3_query.h"
#include "cli/commands/response.h"
#include "cli/commands/restore.h"
#include "cli/core/utf8.h"
#include "cli/json/json.h"
#include "cli/json/testing/tree.h"
#include "cli/kovo/client.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

struct Context {
  std::string Org, Space, User, Token;
  void Bind(json::Fields& f) {
    f.Text("Org", Org);
    f.Text("Space", Space);
    f.Text("User", User);
    f.Text("Token", Token);
  }
  bool operator==(const Context&) const = default;
};

struct Backup {
  std::string ID;
  int64_t Timestamp = 0;
  void Bind(json::Fields& f) {
    f.Text("ID", ID);
    f.Int64("Timestamp", Timestamp);
  }
  bool operator==(const Backup&) const = default;
};

// The listing body with the report's context, which takes part under its
// field names.
struct Backups {
  std::vector<Backup> List;
  Context Metadata{"org", "space", "user", "token"};
  std::string ServiceInstanceName = "my-db";
  void Bind(json::Fields& f) {
    f.List("backups", List);
    f.Record("Metadata", Metadata);
    f.Text("ServiceInstanceName", ServiceInstanceName);
  }
  bool operator==(const Backups&) const = default;
};

// The status body, plus an int32 and a bool so that every field kind is here.
struct Status {
  std::string Msg;
  int64_t Time = 0;
  Context Metadata{"org", "space", "user", "token"};
  std::string ServiceInstanceName = "my-db";
  std::string BackupID, Reason, TargetTimestamp, OperationType;
  int32_t Limit = 5;
  bool Kovo = false;
  void Bind(json::Fields& f) {
    f.Text("status", Msg);
    f.Int64("time", Time);
    f.Record("Metadata", Metadata);
    f.Text("ServiceInstanceName", ServiceInstanceName);
    f.Text("backup_id", BackupID);
    f.Text("reason", Reason);
    f.Text("target_timestamp", TargetTimestamp);
    f.Text("operation_type", OperationType);
    f.Int32("limit", Limit);
    f.Bool("kovo", Kovo);
  }
  bool operator==(const Status&) const = default;
};

// The catalog extension.
struct Catalog {
  bool KOVO = false;
  std::string KovoApi;
  void Bind(json::Fields& f) {
    f.Bool("kovo", KOVO);
    f.Text("kovoAPI", KovoApi);
  }
  bool operator==(const Catalog&) const = default;
};

// A page of offerings whose catalog metadata is kept as it was written.
struct Offering {
  std::string Name;
  std::string Metadata;
  void Bind(json::Fields& f) {
    f.Text("name", Name);
    f.Raw("metadata", Metadata);
  }
  bool operator==(const Offering&) const = default;
};

struct Offerings {
  std::vector<Offering> Resources;
  std::string Pagination = "kept";
  void Bind(json::Fields& f) {
    f.List("resources", Resources);
    f.Raw("pagination", Pagination);
  }
  bool operator==(const Offerings&) const = default;
};

template <class R>
core::Status BindTo(const json::Value& value, R& record) {
  return json::Bind(value, [&record](json::Fields& f) { record.Bind(f); });
}

// Binds the document to R as decoding whole and as a first value does. A
// whole document is also a valid first value with the same outcome; the
// document null leaves the record as it was; binding the same tree again
// changes nothing.
template <class R>
void Check(const core::Result<json::Value>& whole, const core::Result<json::Value>& first) {
  if (!whole.ok()) {
    R record;
    if (first.ok()) (void)BindTo(*first, record);
    return;
  }
  R by_whole;
  const core::Status decoded = BindTo(*whole, by_whole);
  R by_first;
  Require(first.ok() && BindTo(*first, by_first).ok() == decoded.ok() && by_first == by_whole);
  if (whole->kind == json::Value::Kind::Null) Require(decoded.ok() && by_whole == R{});
  R again = by_whole;
  (void)BindTo(*whole, again);
  Require(again == by_whole);
}

// Decoding without a tree agrees with the tree: the same outcome and message,
// and the same record, for whole and first-value reading alike.
template <class R>
void CheckStreamed(std::string_view text, const core::Result<json::Value>& whole,
                   const core::Result<json::Value>& first) {
  for (const bool first_value : {false, true}) {
    const core::Result<json::Value>& tree = first_value ? first : whole;
    R by_tree;
    const core::Status expected = tree.ok() ? BindTo(*tree, by_tree) : core::Status(tree.error());
    R streamed;
    const core::Status decoded =
        first_value ? json::DecodeFirst(text, streamed) : json::DecodeWhole(text, streamed);
    Require(decoded.ok() == expected.ok() && streamed == by_tree);
    if (!decoded.ok()) Require(decoded.error().message == expected.error().message);
    // A whole std::string is read without end checks: the same outcome.
    R from_string;
    const core::Status read = json::Decode(std::string(text), first_value,
                                           [&from_string](json::Fields& f) { from_string.Bind(f); });
    Require(read.ok() == expected.ok() && from_string == by_tree);
    if (!read.ok()) Require(read.error().message == expected.error().message);
  }
}

// The plugin's own records, decoded whole or as a first value.
template <class R>
void Decode(const core::Result<json::Value>& value) {
  R record;
  if (value.ok()) (void)BindTo(*value, record);
}

// The input as a JSON string and as members of a written object reads back
// as the same text, bad UTF-8 bytes turned into U+FFFD.
void CheckWriting(std::string_view text) {
  const std::string clean = core::utf8::Sanitize(text);
  auto string = json::ParseWhole("\"" + json::EscapeString(text) + "\"");
  Require(string.ok() && string->kind == json::Value::Kind::String && string->text == clean);

  json::ObjectWriter writer;
  writer.Text(text, text);
  writer.OptionalText("optional", text);
  auto object = json::ParseWhole(writer.Finish());
  Require(object.ok() && object->kind == json::Value::Kind::Object);
  Require(object->members.size() == (text.empty() ? 1u : 2u));
  Require(object->members[0].first == clean && object->members[0].second.text == clean);

  commands::Request body{std::string(text), "", "", "", std::string(text), ""};
  auto restore = json::ParseWhole(body.JSON());
  Require(restore.ok() && restore->kind == json::Value::Kind::Object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto whole = json::ParseWhole(text);
  const auto first = json::ParseFirst(text);
  if (whole.ok()) Require(first.ok() && first->kind == whole->kind);

  Check<Backups>(whole, first);
  Check<Status>(whole, first);
  Check<Catalog>(whole, first);
  CheckStreamed<Backups>(text, whole, first);
  CheckStreamed<Status>(text, whole, first);
  CheckStreamed<Catalog>(text, whole, first);
  Check<Offerings>(whole, first);
  CheckStreamed<Offerings>(text, whole, first);
  if (whole.ok()) {
    const std::string compact = json::WriteCompact(*whole);
    const auto again = json::ParseWhole(compact);
    Require(again.ok() && json::WriteCompact(*again) == compact);
  }

  Decode<cf::ServiceInstance>(first);
  Decode<cf::Service>(whole);
  Decode<cf::ServicePlan>(whole);
  Decode<cf::SpaceServices>(whole);
  Decode<kovo::FeaturesInfo>(first);
  Decode<commands::Message>(whole);
  Decode<cf::V3ServiceInstances>(whole);
  Decode<cf::V3ServicePlan>(whole);
  Decode<cf::V3ServiceOfferings>(whole);
  for (const bool first_value : {false, true}) {
    cf::ServiceInstance instance;
    (void)cf::DecodeAnswer(text, cf::Decoding{first_value, true},
                           [&instance](json::Fields& f) { instance.Bind(f); });
  }
  // A link that reaches the host holds no control character and one path;
  // its page key is a fixed point, and the key of the text itself is too.
  if (auto path = cf::PagePath(text, "next page"); path.ok()) {
    for (const char c : *path) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    Require(path->starts_with('/') && !path->starts_with("//"));
    const std::string key = cf::PageKey(*path);
    Require(cf::PageKey(key) == key);
  }
  (void)cf::PageCount(text);
  (void)cf::FilterValue(text);

  CheckWriting(text);
  return 0;
}
