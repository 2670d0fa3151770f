#include "cli/cf/pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cf {
namespace {

// A list whose page PATH links on as `links` says; every read is counted.
struct Pages {
  std::map<std::string, Page> pages;
  std::vector<std::string> read;

  core::Result<std::vector<SpaceService>> Walk(const std::string& first) {
    return ReadPages(first, "next_url", [this](const std::string& path) -> core::Result<Page> {
      read.push_back(path);
      auto found = pages.find(path);
      if (found == pages.end()) return core::Fail("no page " + path);
      return found->second;
    });
  }
};

Page Linking(std::string next, uint64_t total = 0) {
  Page page;
  page.items.push_back(SpaceService{"", "pg", "pg-id"});
  page.next = std::move(next);
  page.total = total;
  return page;
}

TEST(ReadPagesTest, AnEndlessListEndsAtTheCeiling) {
  // Every page links to a page not read yet, without end.
  int reads = 0;
  auto result = ReadPages("/v2/x?page=1", "next_url", [&reads](const std::string&) {
    ++reads;
    return core::Result<Page>(Linking("/v2/x?page=" + std::to_string(reads + 1)));
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(reads, static_cast<int>(kMaxPages));
  EXPECT_EQ(result.error().message,
            "next_url /v2/x?page=1001 leads past 1000 pages, the most read of one list");
}

TEST(ReadPagesTest, StopsAtTheAnswersOwnCount) {
  struct Case {
    std::vector<uint64_t> totals;  // of pages 1, 2, 3, each linking on
    size_t reads;
    std::string message;
  } cases[] = {
      {{1, 0, 0}, 1, "next_url /v2/x?page=2 leads past the last page: the answer counts 1 page"},
      {{3, 3, 3}, 3, "next_url /v2/x?page=4 leads past the last page: the answer counts 3 pages"},
      {{5, 5, 2}, 3, "next_url /v2/x?page=4 leads past the last page: the answer counts 2 pages"},
      {{0, 0, 0}, 4, "no page /v2/x?page=4"},
      {{9, 9, 9}, 4, "no page /v2/x?page=4"},
  };
  for (const auto& c : cases) {
    Pages list;
    for (int n = 1; n <= 3; ++n) {
      list.pages["/v2/x?page=" + std::to_string(n)] =
          Linking("/v2/x?page=" + std::to_string(n + 1), c.totals[n - 1]);
    }
    auto result = list.Walk("/v2/x?page=1");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(list.read.size(), c.reads);
  }
  // The last page named by the count ends the list as usual.
  Pages list;
  list.pages["/v2/x"] = Linking("/v2/x?page=2", 2);
  list.pages["/v2/x?page=2"] = Linking("", 2);
  auto result = list.Walk("/v2/x");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->size(), 2u);
}

TEST(ReadPagesTest, ARespelledLinkBackIsCaughtAtOnce) {
  for (const std::string back : {
           "/v2/x?page=1&",
           "/v2/./x?page=1",
           "/v2/y/../x?page=1",
           "/v2/%78?page=1",
           "/v2/x?page=1#again",
           "https://api.example.com/v2/x?&page=1",
       }) {
    Pages list;
    list.pages["/v2/x?page=1"] = Linking("/v2/x?page=2");
    list.pages["/v2/x?page=2"] = Linking(back);
    auto result = list.Walk("/v2/x?page=1");
    ASSERT_FALSE(result.ok()) << back;
    EXPECT_EQ(list.read.size(), 2u) << back;
    EXPECT_NE(result.error().message.find(" repeats a page already read"), std::string::npos)
        << result.error().message;
  }
}

TEST(ReadPagesTest, LinksInMessagesHideTheirPassword) {
  Pages list;
  list.pages["/v2/x"] = Linking("https://user:s3cret@evil.example//x");
  auto result = list.Walk("/v2/x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            R"(error unmarshaling /v2/x response: next_url "https://user:***@evil.example//x" )"
            "is not a path on the API");

  list.pages["/v2/x"] = Linking("/v2/x?back=https://user:s3cret@h/");
  list.pages["/v2/x?back=https://user:s3cret@h/"] = Linking("/v2/x?back=https://user:s3cret@h/&");
  result = list.Walk("/v2/x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            "next_url /v2/x?back=https://user:***@h/& repeats a page already read");
}

TEST(PageCountTest, OnlyAPositiveIntegerCounts) {
  const std::pair<std::string, uint64_t> cases[] = {
      {"1", 1},
      {"20000", 20000},
      {"", 0},
      {"0", 0},
      {"-1", 0},
      {"2.0", 0},
      {"2e3", 0},
      {"\"3\"", 0},
      {"07", 0},
      {"true", 0},
      {"99999999999999999999999", 1ull << 53},
  };
  for (const auto& [raw, count] : cases) EXPECT_EQ(PageCount(raw), count) << raw;
}

}  // namespace
}  // namespace cf
