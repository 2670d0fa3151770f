/*
 * Runs Response::Parse over a table of answers and compares the exact error text, with an empty
 * string standing for success. Each row sets the status, the body, a possible read error and
 * whether a target is passed.
 */
#include "cli/commands/response.h"

#include <gtest/gtest.h>

#include <optional>

namespace commands {
namespace {

// The smallest record a target can fill; one text member is enough to show both a filled value and
// a type mismatch.
struct Record {
  std::string Name;
  void Bind(json::Fields& f) { f.Text("name", Name); }
};

struct Case {
  const char* what;
  int status;
  std::optional<std::string> body;  // nullopt: no body stream
  bool cut;                         // the body could not be read to its end
  bool target;
  const char* want;  // "" for success
};

// "Name" fills the member bound as "name", so keys match in any letter case. The cut 503 body is
// complete JSON with a usable message, yet the read error alone rules it out. 204 fails although
// it is a 2xx status, because only 200 counts as success.
TEST(ResponseTest, Verdicts) {
  const Case cases[] = {
      {"200 without target ignores the body", 200, "<html>", true, false, ""},
      {"200 fills the target", 200, R"({"Name":"x"})", false, true, ""},
      {"200 without body stream", 200, std::nullopt, false, true,
       "failed to parse response: empty body"},
      {"200 with empty body", 200, "", false, true,
       "failed to parse response: unexpected end of JSON input"},
      {"200 with a cut body", 200, R"({"name":)", true, true, "failed to parse response: cut"},
      {"200 with trailing data", 200, R"({"name":"x"} {})", false, true,
       "failed to parse response: invalid character '{' after top-level value"},
      {"200 with wrong type", 200, R"({"name":1})", false, true,
       "failed to parse response: json: cannot unmarshal number into Go struct field .name of "
       "type string"},
      {"202 with user_message", 202, R"({"user_message":"busy","other":1})", false, false,
       "failed, response: busy"},
      {"key matched ignoring case", 500, R"({"User_Message":"down"})", false, false,
       "failed, response: down"},
      {"empty user_message", 500, R"({"user_message":""})", false, false,
       "failed due to server error, status code: 500"},
      {"user_message not a text", 500, R"({"user_message":5})", false, false,
       "failed due to server error, status code: 500"},
      {"no body stream", 500, std::nullopt, false, false,
       "failed due to server error, status code: 500"},
      {"web page", 404, "<html>not found</html>", false, false,
       "failed due to server error, status code: 404"},
      {"cut body", 503, R"({"user_message":"x"})", true, false,
       "failed due to server error, status code: 503"},
      {"204", 204, "", false, true, "failed due to server error, status code: 204"},
  };
  for (const auto& c : cases) {
    http::Response resp;
    resp.StatusCode = c.status;
    resp.HasBody = c.body.has_value();
    // A missing body and an empty one both give empty text here; HasBody alone separates "empty
    // body" from "unexpected end of JSON input".
    resp.Body = c.body.value_or("");
    if (c.cut) resp.BodyError = core::Fail("cut");
    Record record;
    Target target;
    // Without this assignment the std::function stays empty, which is how Parse recognises that no
    // record is wanted.
    if (c.target) target = [&record](json::Fields& f) { record.Bind(f); };
    auto got = Response{}.Parse(resp, target);
    EXPECT_EQ(got.ok() ? "" : got.error().message, c.want) << c.what;
    if (std::string(c.what) == "200 fills the target") {
      EXPECT_EQ(record.Name, "x");
    }
  }
}

}  // namespace
}  // namespace commands
