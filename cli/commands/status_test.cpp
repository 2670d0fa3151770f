#include "cli/commands/status.h"

#include <gtest/gtest.h>

#include <memory>

namespace commands {
namespace {

TEST(BuildGetStatusRequestTest, PlanAndServiceGoIntoTheQuery) {
  service::Info i;
  i.GUID = "g 1";
  i.PlanUniqueID = "p+1";
  i.ServiceUniqueID = "s=1";
  i.KovoApiUrl = std::make_shared<url::URL>(*url::Parse("https://api.example/v1/?old#frag"));
  auto request = buildGetStatusRequest(i, "tok");
  ASSERT_TRUE(request.ok()) << request.error().message;
  EXPECT_EQ(request->URL.String(),
            "https://api.example/v1/service_instances/g%201/status?plan_id=p%2B1&service_id=s%3D1"
            "#frag");
  EXPECT_EQ(request->Method, "GET");
  EXPECT_FALSE(request->Body.has_value());
  EXPECT_EQ(request->Header.Fields(), (std::vector<http::Header::Field>{{"Authorization", "tok"}}));
}

}  // namespace
}  // namespace commands
