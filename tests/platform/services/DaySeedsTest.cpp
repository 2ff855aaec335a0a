// The day's staircase on the device: armed by the menu, the next run's seed is the day's, through the
// same RunSeeds path as a ticket's; a source beneath that holds the day's seed (the server's) stands in.
#include "platform/services/DaySeeds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace hm {
namespace {

struct Held final : RunSeeds {
  std::optional<uint64_t> ticket = 111;
  std::map<std::string, uint64_t> days;
  std::optional<uint64_t> TakeSeed(float) override { return std::exchange(ticket, std::nullopt); }
  std::optional<uint64_t> DaySeed(float, std::string_view day) override {
    auto it = days.find(std::string(day));
    return it == days.end() ? std::nullopt : std::optional<uint64_t>(it->second);
  }
};

struct DaySeedsTest : ::testing::Test {
  int64_t now = 1798027200;  // 2026-12-23 12:00 UTC
  void SetUp() override { DaySeeds::SetClock([this] { return now; }); }
  void TearDown() override {
    DaySeeds::Shared().Disarm();
    DaySeeds::SetClock(nullptr);
    RunSeeds::Install(nullptr);
  }
};

TEST_F(DaySeedsTest, TheLocalSeedIsOneADayPerModeAndNotAnyOtherDays) {
  EXPECT_EQ(DaySeeds::Today(), "2026-12-23");
  EXPECT_EQ(DaySeeds::LocalSeed(0, "2026-12-23"), DaySeeds::LocalSeed(0, "2026-12-23"));
  EXPECT_NE(DaySeeds::LocalSeed(0, "2026-12-23"), DaySeeds::LocalSeed(0, "2026-12-24"));
  EXPECT_NE(DaySeeds::LocalSeed(0, "2026-12-23"), DaySeeds::LocalSeed(1, "2026-12-23"));
  EXPECT_LE(DaySeeds::LocalSeed(1, "2026-12-23"), 9223372036854775807ull) << "within the game's seeds";
}

TEST_F(DaySeedsTest, AnArmedRunTakesTheDaysSeedOnceAndTheTicketsSourceComesBack) {
  Held held;
  RunSeeds::Install(&held);
  DaySeeds& day = DaySeeds::Shared();
  day.Arm();
  ASSERT_EQ(RunSeeds::Installed(), &day);
  const uint64_t local = DaySeeds::LocalSeed(1, "2026-12-23");
  EXPECT_EQ(RunSeeds::Installed()->TakeSeed(1), local) << "no day ticket held: the device's own";
  EXPECT_EQ(RunSeeds::Installed(), &held) << "the next run is an ordinary one";
  EXPECT_EQ(held.ticket, 111u) << "the day's run took no ticket";
  EXPECT_EQ(day.DayOfRun(local), "2026-12-23");
  EXPECT_EQ(day.DayOfRun(local + 1), std::nullopt);
  // With the server's day ticket beneath, its seed; the day is the one armed.
  held.days["2026-12-24"] = 777;
  now += 86400;
  day.Arm();
  EXPECT_EQ(RunSeeds::Installed()->TakeSeed(0), 777u);
  EXPECT_EQ(day.DayOfRun(777), "2026-12-24");
  EXPECT_EQ(day.DayOfRun(local), std::nullopt) << "only the last day's run handed out";
  // Disarmed before the run: the ticket's seed as ever.
  day.Arm();
  day.Disarm();
  EXPECT_EQ(RunSeeds::Installed()->TakeSeed(0), 111u);
}

}  // namespace
}  // namespace hm
