#include "cli/commands/list.h"

#include <gtest/gtest.h>

#include <memory>

namespace commands {
namespace {

TEST(BuildListBackupsRequestTest, QueryReplacesTheBaseQuery) {
  struct Case {
    const char* base;
    const char* guid;
    int64_t limit;
    const char* want;
  } cases[] = {
      {"https://api.example/v1?old=1", "g-1", 5,
       "https://api.example/v1/backups?limit=5&service_instance_guid=g-1"},
      {"https://api.example", "g 1/&", 0,
       "https://api.example/backups?limit=0&service_instance_guid=g+1%2F%26"},
      {"https://api.example/v1/", "g", -3,
       "https://api.example/v1/backups?limit=-3&service_instance_guid=g"},
  };
  for (const auto& c : cases) {
    service::Info i;
    i.GUID = c.guid;
    i.KovoApiUrl = std::make_shared<url::URL>(*url::Parse(c.base));
    auto request = buildListBackupsRequest(i, "tok", c.limit);
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(request->URL.String(), c.want);
    EXPECT_EQ(request->Method, "GET");
    EXPECT_FALSE(request->Body.has_value());
    EXPECT_EQ(request->Header.Fields(),
              (std::vector<http::Header::Field>{{"Authorization", "tok"}}));
  }
}

}  // namespace
}  // namespace commands
