// The day's staircase as the menu offers it: a third button beside play showing the day and the best
// today; the run it starts is on the day's seed (the device's own with no server), its score goes to the
// day's board, not the mode's, and raises the best today, which a new day begins afresh.
#include "flow/DayChoice.h"

#include <gtest/gtest.h>

#include <memory>

#include "MenuWorld.h"
#include "TestSupport.h"
#include "core/PrefKeys.h"
#include "platform/services/DaySeeds.h"
#include "platform/services/LocalGames.h"
#include "platform/services/ServiceCalls.h"
#include "scene/ServiceScene.h"

namespace hm {
namespace {

using test::MenuWorld;

struct DayChoiceTest : test::ClassicGameTest {
  int64_t now = 1798027200;  // 2026-12-23 12:00 UTC
  test::TempDir dir;
  std::unique_ptr<LocalGames> games;
  void SetUp() override {
    ClassicGameTest::SetUp();
    DaySeeds::SetClock([this] { return now; });
    LocalGames::Settings s;
    s.path = dir.File(LocalGames::kFileName);
    s.now = [this] { return now; };
    games = std::make_unique<LocalGames>(AppConfig::Catalogue(), s);
    games->SignIn(nullptr);
    GamesClient::Install(games.get());
  }
  void TearDown() override {
    GamesClient::Install(nullptr);
    ServiceCalls::Clear();
    DaySeeds::SetClock(nullptr);
    ClassicGameTest::TearDown();
  }
  static std::string Label(MenuWorld& w) { return w.Object("DayLabel").GetComponent<UIText>()->text; }
};

TEST_F(DayChoiceTest, TheDaysRunIsOnTheDaysSeedAndCountsOnTheDaysBoardOnly) {
  MenuWorld w;
  w.Frame();
  w.ShowMenu(3);
  GameObject& day = w.Object("Day");
  ASSERT_TRUE(day.activeSelf()) << "shown with play";
  EXPECT_EQ(Label(w), "DAY 12-23\nBEST --");

  ASSERT_TRUE(w.Tap(day));
  w.Frame();
  ASSERT_FALSE(w.gm().menu) << "the day's run started";
  EXPECT_EQ(w.gm().runSeed(), DaySeeds::LocalSeed(0, "2026-12-23"));
  w.ShowMenu(7);
  ServiceCalls::RunPending();
  EXPECT_EQ(games->DayBest(AppConfig::kClassicLeaderboard, "2026-12-23"), 7);
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::day1), 7);
  EXPECT_EQ(Label(w), "DAY 12-23\nBEST 7");
  const size_t onBoard = games->scores(AppConfig::kClassicLeaderboard).size();

  // Again: the same staircase, and a lower score leaves the best today.
  ASSERT_TRUE(w.Tap(day));
  w.Frame();
  EXPECT_EQ(w.gm().runSeed(), DaySeeds::LocalSeed(0, "2026-12-23"));
  w.ShowMenu(2);
  ServiceCalls::RunPending();
  EXPECT_EQ(Label(w), "DAY 12-23\nBEST 7");
  EXPECT_EQ(games->scores(AppConfig::kClassicLeaderboard).size(), onBoard) << "the day's runs stay off the mode's board";

  // Play is an ordinary run: another seed, its score on the mode's board, the best today untouched.
  ASSERT_TRUE(w.TapPlay());
  EXPECT_NE(w.gm().runSeed(), DaySeeds::LocalSeed(0, "2026-12-23"));
  w.ShowMenu(9);
  ServiceCalls::RunPending();
  EXPECT_EQ(Label(w), "DAY 12-23\nBEST 7");
  EXPECT_EQ(games->scores(AppConfig::kClassicLeaderboard).size(), onBoard + 1);

  // The next day: another staircase, no best yet.
  now += 86400;
  w.Frame();
  EXPECT_EQ(Label(w), "DAY 12-24\nBEST --");
  ASSERT_TRUE(w.Tap(day));
  w.Frame();
  EXPECT_EQ(w.gm().runSeed(), DaySeeds::LocalSeed(0, "2026-12-24"));
}

TEST_F(DayChoiceTest, ALockedModeOffersNoDaysRun) {
  Prefs::Install(nullptr);
  ModHud::forcedMode.reset();
  MenuWorld w;
  w.Frame();
  w.ShowMenu(3);
  ASSERT_TRUE(w.Object("Day").activeSelf());
  ASSERT_TRUE(w.Tap(w.Object("ModeRight")));  // hardcore, locked
  w.Frame();
  EXPECT_FALSE(w.Object("Day").activeSelf());
  EXPECT_FALSE(w.menu().playBtn->activeSelf());
}

}  // namespace
}  // namespace hm
