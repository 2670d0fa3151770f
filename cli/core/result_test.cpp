/*
 * Exercises the result types through two small producers, one giving a value or a failure and the
 * other a bare status. The other tests build errors by hand and check that wrapping puts the new
 * context in front and keeps the kind. The last one moves a long string out of a result.
 */
#include "cli/core/result.h"

#include <gtest/gtest.h>

namespace {

core::Result<int> Half(int n) {
  if (n % 2 != 0) return core::Fail("odd number");
  return n / 2;
}

core::Status Check(bool good) {
  if (!good) return core::Fail("not good");
  return {};
}

TEST(Result, CarriesValueOrError) {
  auto good = Half(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  auto bad = Half(3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "odd number");
  EXPECT_TRUE(Check(true).ok());
  EXPECT_EQ(Check(false).error().message, "not good");
}

TEST(Result, WrapNestsContexts) {
  auto inner = core::Fail("EOF");
  auto mid = core::Wrap("failed to get /v2/x", inner);
  auto outer = core::Wrap("failed to get service metadata", mid);
  EXPECT_EQ(outer.message, "failed to get service metadata: failed to get /v2/x: EOF");
  // The separator is added even when both parts are empty.
  EXPECT_EQ(core::Wrap("", core::Fail("")).message, ": ");
}

TEST(Result, KindSurvivesContext) {
  const auto cut = core::Fail(core::ErrorKind::kEndOfInput, "unexpected EOF");
  EXPECT_EQ(core::Wrap("read body", cut).kind, core::ErrorKind::kEndOfInput);
  // The kind is never read from the text: the same words without a kind give kFailure.
  EXPECT_EQ(core::Fail("unexpected EOF").kind, core::ErrorKind::kFailure);
  const core::Status failed = core::Wrap("outer", core::Fail(core::ErrorKind::kV2Off, "off"));
  EXPECT_EQ(failed.error().kind, core::ErrorKind::kV2Off);
}

TEST(Result, MovesOutLargeValues) {
  core::Result<std::string> r(std::string(1000, 'x'));
  std::string taken = std::move(r).value();
  EXPECT_EQ(taken.size(), 1000u);
}

}  // namespace
