/*
 * Pins how Unix seconds map to a UTC day and back, how a board name carries its mode and day, and
 * what a day's seed depends on.
 */
#include "DayStaircase.h"

#include <gtest/gtest.h>

#include <string>

namespace hm {
namespace {

TEST(DayStaircaseTest, DaysReadBackOnlyWhenTheyAreRealDays) {
  // Noon, then the day's last second (noon + 43199), then midnight one second later, where the
  // next day begins.
  EXPECT_EQ(DayStaircase::DayOf(1798027200), "2026-12-23");
  EXPECT_EQ(DayStaircase::DayOf(1798070399), "2026-12-23");
  EXPECT_EQ(DayStaircase::DayOf(1798070400), "2026-12-24");
  EXPECT_EQ(DayStaircase::StartOf("2026-12-23"), 1798027200 - 12 * 3600);
  EXPECT_EQ(DayStaircase::StartOf("2028-02-29"), 1835395200);
  // Shape and calendar both count: 2027 has no leap day, and "2026-1-23" lacks its zero padding.
  for (const char* bad : {"2026-02-31", "2027-02-29", "2026-13-01", "2026-12-00", "2026-1-23", "20261223", "2026/12/23",
                          "2026-12-2x", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DayStaircase::StartOf(bad), std::nullopt);
  }
}

TEST(DayStaircaseTest, ABoardNameSplitsBackIntoItsModeAndDay) {
  std::string mode, day;
  ASSERT_TRUE(DayStaircase::Split(DayStaircase::Board("hardcore", "2026-12-23"), mode, day));
  EXPECT_EQ(mode, "hardcore");
  EXPECT_EQ(day, "2026-12-23");
  EXPECT_FALSE(DayStaircase::Split("classic", mode, day)) << "a mode's own board is no day's";
  const std::string secret(32, 'k');
  // Equal inputs must repeat the seed; changing the day or the mode alone must change it.
  EXPECT_EQ(DayStaircase::Seed(secret, "classic", "2026-12-23"), DayStaircase::Seed(secret, "classic", "2026-12-23"));
  EXPECT_NE(DayStaircase::Seed(secret, "classic", "2026-12-23"), DayStaircase::Seed(secret, "classic", "2026-12-24"));
  EXPECT_NE(DayStaircase::Seed(secret, "classic", "2026-12-23"), DayStaircase::Seed(secret, "hardcore", "2026-12-23"));
}

}  // namespace
}  // namespace hm
