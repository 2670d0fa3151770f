/*
 * Checks how a Cloud Controller answer is classified, how a failed answer is worded and how the
 * host's own failure is marked. The inputs are literal texts given straight to DecodeAnswer,
 * AnswerFailure and HostServiceFailure, so no host connection or fake takes part. The
 * classification and host failure tests walk tables, where a new case is one more row.
 */
#include "cli/cf/api_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace cf {
namespace {

using Kind = ApiAnswer::Kind;

struct Named {
  std::string Name;
  void Bind(json::Fields& f) { f.Text("name", Name); }
};

TEST(DecodeAnswerTest, ClassifiesEachKindOfAnswer) {
  // Used by two rows: the same document reads as V2Off on a v2 path and as an ordinary error
  // document elsewhere.
  const std::string kV2Off = R"({"code":10000,"description":"Unknown request","error_code":"CF-NotFound"})";
  const struct {
    const char* name;
    std::string body;
    bool v2Path;
    Kind kind;
    std::string cause;  // the failure's text (its start), "" for none
    std::string bound;  // what the record got
  } cases[] = {
      {"resource", R"({"name":"pg"})", true, Kind::Resource, "", "pg"},
      {"proxy_text_on_v2", " V2 endpoints disabled\n", true, Kind::V2Off, "", ""},
      {"proxy_text_elsewhere", "V2 endpoints disabled", false, Kind::Undecodable,
       "invalid character 'V' looking for beginning of value", ""},
      {"v2_off_document", kV2Off, true, Kind::V2Off, "", ""},
      {"v2_document_elsewhere", kV2Off, false, Kind::ErrorDocument,
       "Cloud Controller error CF-NotFound: Unknown request", ""},
      {"v3_errors",
       R"({"errors":[{"title":"CF-A","detail":"one"},{"title":"CF-B","detail":"two"}]})", false,
       Kind::ErrorDocument, "Cloud Controller error CF-A: one; CF-B: two", ""},
      // An error code beside a resource is a resource that happens to name one.
      {"code_beside_entity", R"({"error_code":"CF-X","entity":{},"name":"pg"})", true,
       Kind::Resource, "", "pg"},
      // Error members of the wrong type say nothing.
      {"error_code_not_text", R"({"error_code":5,"name":"pg"})", true, Kind::Resource, "", "pg"},
      {"record_of_wrong_type", R"({"name":5})", false, Kind::Undecodable,
       "json: cannot unmarshal number into Go ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each row, so that a name bound by one case cannot satisfy the next.
    Named record;
    const ApiAnswer answer =
        DecodeAnswer(c.body, Decoding{.firstValue = false, .v2Path = c.v2Path},
                     [&record](json::Fields& f) { record.Bind(f); });
    EXPECT_EQ(answer.kind, c.kind);
    // An empty expectation needs its own exact check: as a prefix, "" would match whatever message
    // came back.
    if (c.cause.empty()) {
      EXPECT_EQ(answer.cause.message, "");
    } else {
      EXPECT_EQ(answer.cause.message.substr(0, c.cause.size()), c.cause);
    }
    EXPECT_EQ(record.Name, c.bound);
  }
}

TEST(AnswerFailureTest, ContextFollowsTheKind) {
  const ApiAnswer undecodable{Kind::Undecodable, core::Fail("EOF")};
  const ApiAnswer document{Kind::ErrorDocument, core::Fail("Cloud Controller error X: y")};
  EXPECT_EQ(AnswerFailure(undecodable, "failed to unmarshal /p", "failed to get /p").message,
            "failed to unmarshal /p: EOF");
  EXPECT_EQ(AnswerFailure(document, "failed to unmarshal /p", "failed to get /p").message,
            "failed to get /p: Cloud Controller error X: y");
  // With an empty `failed` context the cause comes back unwrapped; the unmarshal context is not
  // used either, because the kind is not Undecodable.
  EXPECT_EQ(AnswerFailure(document, "error unmarshaling /p response", "").message,
            "Cloud Controller error X: y");
}

// Status and code must both fit: 404 with 10001 and 500 with 0 each miss by one of the two.
TEST(HostServiceFailureTest, OnlyTheHostsV2OffWordsMarkV2Off) {
  const struct {
    const char* message;
    bool off;
  } cases[] = {
      {"Server error, status code: 404, error code: 0, message: ", true},
      {"Server error, status code: 404, error code: 10000, message: Unknown request", true},
      {"Server error, status code: 404, error code: 10001, message: x", false},
      {"Server error, status code: 500, error code: 0, message: ", false},
      {"Service instance my-db not found", false},
  };
  for (const auto& c : cases) {
    const core::Error marked = HostServiceFailure(core::Fail(c.message));
    EXPECT_EQ(marked.kind == core::ErrorKind::kV2Off, c.off) << c.message;
    // Marking changes the kind only; the host's words must survive for the user to read.
    EXPECT_EQ(marked.message, c.message);
  }
}

}  // namespace
}  // namespace cf
