#include "cli/cf/page_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cf {
namespace {

TEST(PageKeyTest, OneKeyForEverySpellingOfAPage) {
  const std::string page = "/v2/spaces/s/services?order-direction=asc&page=2&results-per-page=50";
  for (const std::string& spelling : std::vector<std::string>{
           page,
           page + "&",
           page + "#top",
           "/v2/spaces/s/services?&order-direction=asc&&page=2&results-per-page=50&",
           "/v2/./spaces/s/services?order-direction=asc&page=2&results-per-page=50",
           "/v2/spaces/x/../s/services?order-direction=asc&page=2&results-per-page=50",
           "/v2/spaces/s/services?page=2&order-direction=asc&results-per-page=50",
           "/v2/spaces/s/servic%65s?order%2Ddirection=asc&page=%32&results-per-page=50",
       }) {
    EXPECT_EQ(PageKey(spelling), PageKey(page)) << spelling;
  }
  EXPECT_EQ(PageKey("/v3/service_offerings?page=2"), PageKey("/v3/service%5Fofferings?page=2"));
  EXPECT_EQ(PageKey("/v3/a%2fb"), PageKey("/v3/a%2Fb"));
}

TEST(PageKeyTest, OtherPagesStayApart) {
  const std::vector<std::string> pages = {
      "/v2/x?page=2",  "/v2/x?page=3",  "/v2/x?page=2&page=3", "/v2/x?page=3&page=2",
      "/v2/x/?page=2", "/v2/x",         "/v2/x/y?page=2",      "/v2/a%2Fb",
      "/v2/a/b",       "/v2/x?page=2+", "/v2/x?Page=2",        "/v2//x?page=2",
  };
  for (size_t i = 0; i < pages.size(); ++i) {
    for (size_t j = i + 1; j < pages.size(); ++j) {
      EXPECT_NE(PageKey(pages[i]), PageKey(pages[j])) << pages[i] << " and " << pages[j];
    }
  }
}

}  // namespace
}  // namespace cf
