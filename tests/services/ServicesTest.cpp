// The games service as the assembled game uses it: the sign-in on the first frame and what it shows,
// the leaderboard button signing in first, every finished run's score going to its mode's leaderboard,
// and the achievements of a score of exactly 100 and of the first rift.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/PrefKeys.h"
#include "flow/MenuWorld.h"
#include "platform/DataDir.h"
#include "platform/Log.h"
#include "platform/services/LocalGames.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/ServiceScreen.h"
#include "scene/MenuScene.h"
#include "scene/ServiceScene.h"
#include "services/RecordingGames.h"
#include "services/Services.h"

namespace hm {
namespace {

using test::MenuWorld;
using test::RecordingGames;

struct ServicesTest : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    ServiceCalls::Clear();
    Log::Clear();
  }
  void TearDown() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    ServiceCalls::Clear();
  }
  static int Lines(const std::string& line) {
    return static_cast<int>(std::count(Log::Lines().begin(), Log::Lines().end(), line));
  }
};

TEST_F(ServicesTest, TheFirstFrameSignsInAndOnlyASuccessShowsTheButtonsThatWaitForAHardcoreBest) {
  struct Case {
    bool accepted;
    bool hardcoreBest;
    const char* line;
    bool shareShown;
  };
  const Case cases[] = {
      {true, true, "Loggin", true},
      {true, false, "Loggin", false},  // nothing to share yet
      {false, true, "Loggin Error", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.hardcoreBest ? " with a hardcore best" : ""));
    Prefs::Install(nullptr);
    if (c.hardcoreBest) Prefs::Current().SetInt(PrefKeys::best2, 12);
    Log::Clear();
    RecordingGames games;
    games.signInAnswer = c.accepted;
    MenuWorld w;
    MenuPanel& menu = w.menu();
    menu.rateBtn->SetActive(false);  // so the sign-in's own showing of it can be seen
    w.Frames(3);
    EXPECT_EQ(games.activations, 1);
    EXPECT_EQ(games.signIns, 1) << "once on start, no retry";
    EXPECT_EQ(Lines(c.line), 1);
    EXPECT_EQ(Lines(c.accepted ? "Loggin Error" : "Loggin"), 0);
    EXPECT_EQ(menu.shareBtn->activeSelf(), c.shareShown);
    EXPECT_EQ(menu.rateBtn->activeSelf(), c.shareShown);
  }
}

TEST_F(ServicesTest, AlreadySignedInTheButtonsShowWithoutAnotherSignIn) {
  Prefs::Current().SetInt(PrefKeys::best2, 12);
  RecordingGames games;
  games.signedIn = true;
  MenuWorld w;
  w.Frames(2);
  EXPECT_EQ(games.signIns, 0);
  EXPECT_TRUE(w.menu().shareBtn->activeSelf());
  EXPECT_EQ(Lines("Loggin"), 0) << "no sign-in, no answer to log";
  Services::instance->RateApp();
  EXPECT_TRUE(Log::Contains("Open link: market://details?id=" + std::string(AppConfig::kPackageId)))
      << "the store's own link to the app's page";
}

TEST_F(ServicesTest, LeadersWhileSignedOutSignsInAndShowsNothingThenShowsTheBoards) {
  RecordingGames games;
  games.signInAnswers = {false, true};  // refused on start, accepted at the button
  MenuWorld w;
  w.ShowMenu(3);
  ASSERT_EQ(Lines("Loggin Error"), 1);
  ASSERT_TRUE(w.Tap(w.Object("Achievements")));
  EXPECT_EQ(games.achievementShows, 1) << "the achievements ask for no sign-in";
  EXPECT_EQ(games.signIns, 1);
  ASSERT_TRUE(w.Tap(w.Object("Leaderboard")));
  EXPECT_EQ(games.signIns, 2);
  EXPECT_EQ(games.leaderboardShows, 0) << "nothing shown while signing in";
  w.Frames(1);
  EXPECT_EQ(Lines("Loggin"), 1);
  ASSERT_TRUE(w.Tap(w.Object("Leaderboard")));
  EXPECT_EQ(games.leaderboardShows, 1);
  EXPECT_EQ(games.signIns, 2);
}

TEST_F(ServicesTest, EveryFinishedRunReportsItsScoreToItsModesBoardNewBestOrNot) {
  struct Case {
    float mode;
    int storedBest;
    int score;
    const char* board;
    bool delivered;
  };
  const Case cases[] = {
      {0, 0, 57, AppConfig::kClassicLeaderboard, true},
      {0, 90, 57, AppConfig::kClassicLeaderboard, true},  // below the best: reported all the same
      {1, 60, 57, AppConfig::kHardcoreLeaderboard, true},  // below the best: no share offer before the menu
      {0, 0, 0, AppConfig::kClassicLeaderboard, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + " in mode " + std::to_string(c.mode));
    Prefs::Install(nullptr);
    if (c.storedBest) Prefs::Current().SetInt(c.mode == 0 ? PrefKeys::best1 : PrefKeys::best2, c.storedBest);
    ModHud::forcedMode = c.mode;
    RecordingGames games;
    games.reportAnswer = c.delivered;
    MenuWorld w;
    w.Frames(2);
    EXPECT_TRUE(games.scores.empty()) << "nothing before a run has ended";
    Log::Clear();
    w.EndRun(c.score);
    w.Frames(1);
    ASSERT_EQ(games.scores.size(), 1u);
    EXPECT_EQ(games.scores[0].first, c.score);
    EXPECT_EQ(games.scores[0].second, c.board);
    EXPECT_EQ(Lines(c.delivered ? "Reported True" : "Reported False"), 1);
    w.Frames(120);
    EXPECT_EQ(games.scores.size(), 1u) << "once per run, not per frame of the menu";
    ModHud::forcedMode.reset();
  }
}

TEST_F(ServicesTest, AScoreOfExactly100UnlocksItsModesAchievementOncePerRun) {
  struct Case {
    float mode;
    const char* achievement;
  };
  for (const Case& c : {Case{0, AppConfig::kClassic100Achievement}, Case{1, AppConfig::kHardcore100Achievement}}) {
    SCOPED_TRACE(c.achievement);
    Prefs::Install(nullptr);
    Log::Clear();
    ModHud::forcedMode = c.mode;
    RecordingGames games;
    MenuWorld w;
    w.Frames(2);
    GameManager& gm = w.gm();
    for (int i = 0; i < 99; ++i) gm.IncreaseScore();
    EXPECT_TRUE(games.progress.empty()) << "99 is not 100";
    gm.IncreaseScore();
    ASSERT_EQ(games.progress.size(), 1u);
    EXPECT_EQ(games.progress[0].first, c.achievement);
    EXPECT_EQ(games.progress[0].second, 100.0);
    for (int i = 0; i < 50; ++i) gm.IncreaseScore();
    EXPECT_EQ(games.progress.size(), 1u) << "101 and on report nothing more";
    w.Frames(1);
    EXPECT_EQ(Lines("Unlocked True"), 1);

    // The next run reaching 100 reports again: the service keeps it unlocked, the game does not count.
    gm.GameOver(false);
    w.Frames(120);
    gm.Restart();
    for (int i = 0; i < 100; ++i) gm.IncreaseScore();
    EXPECT_EQ(games.progress.size(), 2u);
    ModHud::forcedMode.reset();
  }
}

// The whole game with the local service: the sign-in, a run's score kept with its date on the board, the
// screens drawn over the menu, each closing with its button or the back key without the quit dialog.
TEST_F(ServicesTest, TheLocalServiceKeepsTheRunsScoreAndDrawsItsScreensOverTheMenu) {
  LocalGames::Settings settings;
  settings.path = DataDir::Path() + "/" + LocalGames::kFileName;
  settings.now = [] { return int64_t{1766534400}; };  // 2025-12-24
  LocalGames games(AppConfig::Catalogue(), settings);
  GamesClient::Install(&games);
  MenuWorld w;
  w.Frames(2);  // the service is there from its first frame
  w.ShowMenu(57);
  ASSERT_EQ(Lines("Loggin"), 1);
  ASSERT_EQ(Lines("Reported True"), 1) << ::testing::PrintToString(Log::Lines());
  ASSERT_EQ(games.scores(AppConfig::kClassicLeaderboard).size(), 1u);
  EXPECT_EQ(games.scores(AppConfig::kClassicLeaderboard)[0].score, 57);

  ASSERT_TRUE(w.Tap(w.Object("Leaderboard")));
  ServiceScreen* screen = ServiceScreen::current();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->title(), "LEADERBOARDS");
  const auto& rows = screen->rows();
  auto has = [&](const std::string& left, const std::string& right) {
    return std::any_of(rows.begin(), rows.end(), [&](const ServiceScreenRow& r) { return r.left == left && r.right == right; });
  };
  EXPECT_TRUE(has("CLASSIC", ""));
  EXPECT_TRUE(has("1. YOU", "57   2025-12-24"));
  EXPECT_TRUE(has("HARDCORE", ""));
  EXPECT_TRUE(has("No scores yet", "")) << "the hardcore board is empty";

  // The screen keeps presses from the menu under it: a tap where play is does nothing.
  const int playPresses = w.gm().GetScore();
  ASSERT_TRUE(w.Tap(*w.menu().playBtn));
  EXPECT_TRUE(w.gm().menu) << "play under the screen was not pressed";
  EXPECT_EQ(w.gm().GetScore(), playPresses);
  ASSERT_TRUE(w.Tap(w.Object("ServiceClose")));
  w.Frames(1);
  EXPECT_EQ(ServiceScreen::current(), nullptr);
  EXPECT_EQ(w.scene.Find("ServiceScreen"), nullptr) << "gone from the scene";

  ASSERT_TRUE(w.Tap(w.Object("Achievements"))) << "the menu's button for it";
  ASSERT_NE(ServiceScreen::current(), nullptr);
  EXPECT_EQ(ServiceScreen::current()->title(), "ACHIEVEMENTS");
  int locked = 0;
  for (const ServiceScreenRow& r : ServiceScreen::current()->rows())
    if (r.kind == ServiceScreenRow::Kind::Entry) locked += r.right == "LOCKED";
  EXPECT_EQ(locked, 3);
  Services::instance->ShowAchivements();  // a second one replaces the first
  w.Frames(1);
  int screens = 0;
  for (const auto& o : w.scene.objects()) screens += o->name() == "ServiceScreen";
  EXPECT_EQ(screens, 1);
  w.Back();
  EXPECT_EQ(ServiceScreen::current(), nullptr) << "the back key closes it";
  EXPECT_FALSE(QuitMenu::instance->quit) << "and only it";
  w.Back();
  EXPECT_TRUE(QuitMenu::instance->quit) << "with no screen up the back key is the game's again";
  GamesClient::Install(nullptr);
}

}  // namespace
}  // namespace hm
