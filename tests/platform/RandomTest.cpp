/*
 * Checks that the random generator repeats its sequence for a given seed and keeps its results
 * within the promised ends. The generator is reached through static calls and its state is shared,
 * so each test seeds it before drawing and does not depend on test order.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/Random.h"

namespace hm {
namespace {

TEST(Random, SameSeedSameSequence) {
  Random::Seed(42);
  std::vector<uint32_t> a;
  for (int i = 0; i < 16; ++i) a.push_back(Random::Next());
  Random::Seed(42);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Random::Next(), a[static_cast<size_t>(i)]);
  Random::Seed(43);
  EXPECT_NE(Random::Next(), a[0]);
}

TEST(Random, MatchesThePublishedPcg32Sequence) {
  // Replays depend on these numbers never changing between builds or platforms: the reference
  // generator's output for state 42, stream 54.
  Random::SeedStream(42, 54);
  for (uint32_t want : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
    EXPECT_EQ(Random::Next(), want);
}

TEST(Random, RangesKeepTheirEnds) {
  Random::Seed(7);
  // The ends may come in either order or be equal: {2, -3} must give values from -3 to 2.
  struct FloatCase {
    float min, max;
  } fcases[] = {{0.25f, 1.0f}, {2.0f, -3.0f}, {5.0f, 5.0f}};
  for (auto c : fcases) {
    float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    for (int i = 0; i < 2000; ++i) {
      float v = Random::Range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
    }
  }
  // For ints the upper end is left out: Range(-2, 3) can give -2, -1, 0, 1 and 2, hence five
  // values.
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u) << "every value below the upper end comes up";
  // With no value between the ends the first argument comes back.
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(4, 2), 4);
}

TEST(Random, ValueReachesBothEndsOfTheUnitInterval) {
  // Value() maps 24 random bits onto [0, 1] inclusive; the extremes are reachable by construction.
  Random::Seed(3);
  float lo = 1, hi = 0;
  // About 100 of these draws should fall within 0.001 of each end.
  for (int i = 0; i < 100000; ++i) {
    float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 1e-3f);
  EXPECT_GT(hi, 1 - 1e-3f);
}

}  // namespace
}  // namespace hm
