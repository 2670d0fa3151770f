#include "cli/cf/page_link.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cf {
namespace {

TEST(PagePathTest, KeepsPathsOnTheApiAndReducesHttpUrls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/v2/spaces/s/services?page=2", "/v2/spaces/s/services?page=2"},
      {"/", "/"},
      {"/v3/a//b?c=/d", "/v3/a//b?c=/d"},
      {"https://api.example.com/v3/service_offerings?page=2&per_page=5000",
       "/v3/service_offerings?page=2&per_page=5000"},
      {"http://user@api.example.com:8080/v3/x", "/v3/x"},
      {"HTTPS://api.example.com?page=2", "/?page=2"},
      {"https://api.example.com", "/"},
      {"https://elsewhere.example.com/v2/x", "/v2/x"},
  };
  for (const auto& [link, path] : cases) {
    auto got = PagePath(link, "next_url");
    ASSERT_TRUE(got.ok()) << link << ": " << got.error().message;
    EXPECT_EQ(*got, path);
  }
}

TEST(PagePathTest, RefusesWhatIsNotOnePathOnTheApi) {
  for (const std::string link : {
           "--output=/tmp/x",
           "-v",
           "page=2",
           "api.example.com/v3/x",
           "@host/x",
           "://x/y",
           "//evil.example.com/v3/x",
           "///evil.example.com/x",
           "/\\evil.example.com/x",
           "https://api.example.com//evil.example.com/x",
           "/v3/x\r\nHost: evil",
           "/v3/x\n",
           "https://api.example.com/v3/x?a=\rb",
           "ftp://api.example.com/v3/x",
           "file:///etc/passwd",
           "https:/v3/x",
           "mailto:x@example.com",
       }) {
    auto got = PagePath(link, "next_url");
    EXPECT_FALSE(got.ok()) << link << " gave " << *got;
  }
  EXPECT_EQ(PagePath("--output=FILE", "next_url").error().message,
            R"(next_url "--output=FILE" is not a path on the API)");
  EXPECT_EQ(PagePath("/x\r\n", "next page").error().message,
            R"(next page "/x\r\n" is not a path on the API)");
}

}  // namespace
}  // namespace cf
