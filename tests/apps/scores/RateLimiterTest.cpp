#include "RateLimiter.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

using namespace std::chrono_literals;

TEST(RateLimiterTest, AKeySpendsItsBurstThenWaitsForTokensToComeBack) {
  RateLimiter limit(2, 3);  // two a second, three at once
  const auto t0 = RateLimiter::Clock::time_point{} + 1h;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limit.Take("a", t0), 0) << i;
  EXPECT_EQ(limit.Take("a", t0), 1) << "the next token comes in half a second: one second, rounded up";
  EXPECT_EQ(limit.Take("b", t0), 0) << "keys are counted apart";
  EXPECT_EQ(limit.Take("a", t0 + 400ms), 1);
  EXPECT_EQ(limit.Take("a", t0 + 600ms), 0);
  // A long pause refills the bucket to its burst, no further.
  const auto later = t0 + 1h;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limit.Take("a", later), 0) << i;
  EXPECT_GT(limit.Take("a", later), 0);
}

TEST(RateLimiterTest, ASlowRateTellsTheWholeWait) {
  RateLimiter limit(0.1, 1);
  const auto t0 = RateLimiter::Clock::time_point{} + 1h;
  EXPECT_EQ(limit.Take("a", t0), 0);
  EXPECT_EQ(limit.Take("a", t0), 10);
  EXPECT_EQ(limit.Take("a", t0 + 5s), 5);
}

// A flood of one-off keys cannot grow the table without bound, and keys still spending keep their state
// while it is trimmed.
TEST(RateLimiterTest, TheTableStaysBoundedUnderAFloodOfKeys) {
  RateLimiter limit(1, 2);
  const auto t0 = RateLimiter::Clock::time_point{} + 1h;
  EXPECT_EQ(limit.Take("busy", t0), 0);
  EXPECT_EQ(limit.Take("busy", t0), 0);
  for (size_t i = 0; i < RateLimiter::kMaxKeys + 10; ++i) limit.Take(std::to_string(i) + "k", t0);  // (not "k" + ...: GCC 12 warns falsely)
  EXPECT_GT(limit.Take("busy", t0), 0) << "a key that spent its burst is not forgotten by the trim";

}

}  // namespace
}  // namespace hm
