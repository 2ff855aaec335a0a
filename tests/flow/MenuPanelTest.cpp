// The end-of-run menu in the assembled game: how it fades in over the frozen run, when its input comes on
// and the run's coins are credited (once), the texts of its labels, the mode selector, the unlock of the
// hardcore mode at a best of 100, and the play button that starts the next run.
#include <gtest/gtest.h>

#include <string>

#include "MenuWorld.h"
#include "core/PrefKeys.h"
#include "platform/Log.h"
#include "platform/LinkOpener.h"
#include "platform/PngFile.h"
#include "scene/MenuScene.h"
#include "scene/ServiceScene.h"
#include "services/ShareManager.h"
#include "services/RecordingGames.h"
#include "services/RecordingShare.h"

namespace hm {
namespace {

using test::MenuWorld;

struct MenuTest : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
  }
  void TearDown() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
  }
};

TEST_F(MenuTest, TheMenuFadesInPanelFirstThenContentAndTurnsItsInputOnOnceItIsHalfShown) {
  MenuWorld w;
  w.Frames(30);
  MenuPanel& m = w.menu();
  EXPECT_EQ(m.panelCanvas->alpha, 0);
  EXPECT_FALSE(m.shown());
  EXPECT_FALSE(m.contentCanvas->interactable) << "no button of the menu takes a press during a run";
  EXPECT_FALSE(m.contentCanvas->blocksRaycasts);

  w.EndRun(4);
  int shownAt = -1;
  for (int f = 0; f < 120; ++f) {
    const float panelBefore = m.panelCanvas->alpha, contentBefore = m.contentCanvas->alpha;
    w.Frame();
    SCOPED_TRACE(f);
    ASSERT_GE(m.panelCanvas->alpha, panelBefore) << "the panel only comes in";
    // The content moves only on frames whose panel has passed 0.95.
    if (m.panelCanvas->alpha <= 0.95f) {
      ASSERT_EQ(m.contentCanvas->alpha, contentBefore);
    }
    // Input and the credit come with the content past 0.55, not before.
    ASSERT_EQ(m.shown(), m.contentCanvas->alpha > 0.55f);
    ASSERT_EQ(m.contentCanvas->interactable, m.shown());
    ASSERT_EQ(m.coinCredits(), m.shown() ? 1 : 0) << "credited once, at the moment it is shown";
    if (m.shown() && shownAt < 0) shownAt = f;
  }
  ASSERT_GT(shownAt, 10) << "a fade, not a cut";
  EXPECT_GT(m.panelCanvas->alpha, 0.99f);
  EXPECT_GT(m.contentCanvas->alpha, 0.99f);
  EXPECT_GT(m.shopCanvas->alpha, 0.99f);
  EXPECT_TRUE(m.contentCanvas->blocksRaycasts);
  EXPECT_TRUE(m.playBtn->activeSelf());

  // Play: the menu goes at the start of the next frame, at once, and the next menu credits that run's
  // coins, once again.
  ASSERT_TRUE(w.Tap(*m.playBtn));
  EXPECT_TRUE(w.gm().menu) << "the restart waits for the start of the next frame";
  w.Frame();
  EXPECT_FALSE(w.gm().menu);
  EXPECT_FALSE(w.gm().gameOver);
  EXPECT_EQ(m.panelCanvas->alpha, 0);
  EXPECT_EQ(m.contentCanvas->alpha, 0);
  EXPECT_EQ(m.shopCanvas->alpha, 0);
  EXPECT_FALSE(m.shown());
  EXPECT_FALSE(m.contentCanvas->interactable);
  EXPECT_EQ(m.coinCredits(), 1);
  w.ShowMenu(2);
  EXPECT_EQ(m.coinCredits(), 2);
}

TEST_F(MenuTest, TheLabelsShowTheRunAndTheBestOfTheModeWithDashesForNothing) {
  struct Case {
    int storedBest;  // -1: none stored
    int points;
    const char* score;
    const char* best;
  } cases[] = {
      {-1, 0, " SCORE:\n--", " BEST:\n--"},
      {-1, 12, " SCORE:\n12", " BEST:\n12"},
      {12, 5, " SCORE:\n5", " BEST:\n12"},
      {7, 0, " SCORE:\n--", " BEST:\n7"},
      {30, 131, " SCORE:\n131", " BEST:\n131"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Prefs::Install(nullptr);
    if (c.storedBest >= 0) Prefs::Current().SetInt(PrefKeys::best1, c.storedBest);
    MenuWorld w;
    w.Frame();
    EXPECT_EQ(w.menu().scoreText->text, " SCORE:\n--") << "before any run";
    EXPECT_EQ(w.menu().bestScoreText->text, std::string(" BEST:\n") + (c.storedBest > 0 ? std::to_string(c.storedBest) : "--"));
    w.ShowMenu(c.points);
    EXPECT_EQ(w.menu().scoreText->text, c.score);
    EXPECT_EQ(w.menu().bestScoreText->text, c.best);
  }
}

TEST_F(MenuTest, TheModeSelectorWrapsAroundStoresTheModeAndShowsTheOtherModesBest) {
  Prefs::Current().SetInt(PrefKeys::best1, 40);
  MenuWorld w;
  w.ShowMenu(3);
  ModHud& hud = *w.h.modHud;
  UIText& modText = *hud.modText;
  EXPECT_EQ(modText.text, "CLASSIC MODE");
  const Rgba classicColour = modText.color;
  EXPECT_EQ(classicColour, hud.classicColor);

  struct Step {
    const char* button;
    float mode;
    const char* text;
    const char* best;
  } steps[] = {
      {"ModeRight", 1, "HARDCORE MODE", " BEST:\n--"},  // no hardcore best yet
      {"ModeRight", 0, "CLASSIC MODE", " BEST:\n40"},   // +1 from hardcore wraps to classic
      {"ModeLeft", 1, "HARDCORE MODE", " BEST:\n--"},   // -1 from classic wraps to hardcore
      {"ModeLeft", 0, "CLASSIC MODE", " BEST:\n40"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    ASSERT_TRUE(w.Tap(w.Object(s.button)));
    EXPECT_EQ(GameManager::gameMode, s.mode);
    EXPECT_EQ(Prefs::Current().GetFloat(PrefKeys::mode), s.mode) << "stored after every switch";
    EXPECT_EQ(modText.text, s.text);
    EXPECT_EQ(w.menu().scoreText->text, " SCORE:\n--");
    EXPECT_EQ(w.menu().bestScoreText->text, s.best);
    EXPECT_EQ(modText.color, s.mode == 0 ? hud.classicColor : hud.hardcoreColor) << "colorize is set";
  }
}

TEST_F(MenuTest, WithoutColorizeTheModeTextKeepsTheScenesColour) {
  MenuWorld w;
  w.ShowMenu(1);
  ModHud& hud = *w.h.modHud;
  hud.colorize = false;
  const Rgba before = hud.modText->color;
  hud.SwitchMode(1);
  EXPECT_EQ(hud.modText->text, "HARDCORE MODE");
  EXPECT_EQ(hud.modText->color, before);
}

// The stored mode is loaded as the scene loads, before anything's first frame (the level is built for it).
TEST_F(MenuTest, TheStoredModeIsLoadedAtSceneLoadAndALockedHardcoreModeStartsInClassic) {
  struct Case {
    float stored;
    int hardmode;  // -1: absent
    std::optional<float> forced;
    float starts;
  } cases[] = {
      {0, -1, std::nullopt, 0},
      {1, 1, std::nullopt, 1},
      {1, -1, std::nullopt, 0},  // chosen in the menu but never earned
      {1, 2, std::nullopt, 0},   // "hardmode" other than 1 reads as locked
      {0, -1, 1.0f, 1},          // a command line's --mode decides for the process
      {1, 1, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.hardmode << " " << c.forced.value_or(-1));
    Prefs::Install(nullptr);
    Prefs::Current().SetFloat(PrefKeys::mode, c.stored);
    if (c.hardmode >= 0) Prefs::Current().SetInt(PrefKeys::hardmode, c.hardmode);
    ModHud::forcedMode = c.forced;
    GameManager::gameMode = 0.5f;  // neither: whatever is left over from before must not count
    Scene scene(1);
    BuildGameScene(scene);
    scene.Load();
    EXPECT_EQ(GameManager::gameMode, c.starts) << "loaded before any first frame";
    scene.Tick(1.0f / 60);
    EXPECT_EQ(GameManager::instance->scoreKey(), c.starts == 0 ? PrefKeys::best1 : PrefKeys::best2);
  }
}

TEST_F(MenuTest, ABestOf100InClassicUnlocksHardcoreWithThePopUpAndABestOf99DoesNot) {
  for (int best : {99, 100, 140}) {
    SCOPED_TRACE(best);
    Prefs::Install(nullptr);
    Prefs::Current().SetInt(PrefKeys::best1, best);
    MenuWorld w;
    w.Frame();
    EXPECT_FALSE(w.gm().ModeUnlocked()) << "the first frame's check sees no best yet";
    w.ShowMenu(0);
    const bool unlocks = best >= 100;
    EXPECT_EQ(w.gm().ModeUnlocked(), unlocks);
    EXPECT_EQ(Prefs::Current().HasKey(PrefKeys::hardmode), unlocks);
    if (unlocks) {
      EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::hardmode), 1);
    }
    GameObject& bonus = *w.menu().bonusWindow;
    EXPECT_EQ(bonus.activeSelf(), unlocks);
    EXPECT_EQ(w.menu().playBtn->activeSelf(), !unlocks) << "play waits for the pop-up to close";
    if (!unlocks) continue;
    ASSERT_TRUE(w.Tap(w.Object("BonusOk")));
    w.Frame();
    EXPECT_FALSE(bonus.activeSelf());
    EXPECT_TRUE(w.menu().playBtn->activeSelf());
    // Unlocked: hardcore is playable, and the pop-up does not come again.
    ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
    w.Frame();
    EXPECT_FALSE(bonus.activeSelf());
    EXPECT_FALSE(w.Object("LockedHint").activeSelf());
    EXPECT_TRUE(w.h.modHud->playHint->enabled());
    EXPECT_TRUE(w.menu().playBtn->activeSelf());
  }
}

// A hardcore best (of a run the command line forced) shown while the mode is locked earns nothing.
TEST_F(MenuTest, AHardcoreBestOf100DoesNotUnlockTheMode) {
  Prefs::Current().SetInt(PrefKeys::best1, 20);
  Prefs::Current().SetInt(PrefKeys::best2, 150);
  MenuWorld w;
  w.ShowMenu(3);
  ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
  w.Frame();
  EXPECT_EQ(w.menu().bestScoreText->text, " BEST:\n150");
  EXPECT_FALSE(w.gm().ModeUnlocked());
  EXPECT_FALSE(w.menu().bonusWindow->activeSelf());
  EXPECT_TRUE(w.Object("LockedHint").activeSelf());
}

TEST_F(MenuTest, ALockedHardcoreModeShowsItsLockAndCannotBePlayed) {
  MenuWorld w;
  w.ShowMenu(5);
  const Vec2 playAt = *MenuWorld::CentreOf(*w.menu().playBtn);
  EXPECT_TRUE(w.h.modHud->playHint->enabled());
  EXPECT_FALSE(w.Object("LockedHint").activeSelf());
  ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
  w.Frame();
  EXPECT_EQ(GameManager::gameMode, 1);
  EXPECT_TRUE(w.Object("LockedHint").activeSelf());
  EXPECT_FALSE(w.h.modHud->playHint->enabled());
  EXPECT_FALSE(w.menu().playBtn->activeSelf());
  w.TapAt(playAt);  // where play was
  EXPECT_TRUE(w.gm().menu) << "no run starts";
  w.menu().Restart();
  EXPECT_TRUE(w.gm().menu) << "nor through the button's own call";
  // Back to classic: play again.
  ASSERT_TRUE(w.Tap(w.Object("ModeLeft")));
  w.Frame();
  ASSERT_TRUE(w.TapPlay());
  EXPECT_FALSE(w.gm().menu);
}

// A command line's --mode plays that mode even while it is locked, for the whole process: the selector
// leaves it (and the stored choice) alone. Without one, the menu's switch to a locked mode meets the lock.
TEST_F(MenuTest, TheModeForcedOnTheProcessIsPlayableWhileLockedAndHoldsThroughTheSelector) {
  for (float forced : {1.0f, 0.0f}) {
    SCOPED_TRACE(forced);
    Prefs::Install(nullptr);
    ModHud::forcedMode = forced;
    MenuWorld w;
    w.ShowMenu(3);
    EXPECT_EQ(GameManager::gameMode, forced);
    EXPECT_FALSE(w.gm().ModeUnlocked());
    EXPECT_FALSE(w.Object("LockedHint").activeSelf());
    ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
    w.Frame();
    EXPECT_EQ(GameManager::gameMode, forced) << "the selector does not override --mode";
    EXPECT_FALSE(Prefs::Current().HasKey(PrefKeys::mode)) << "nor stores a choice";
    EXPECT_FALSE(w.Object("LockedHint").activeSelf());
    ASSERT_TRUE(w.TapPlay());
    EXPECT_FALSE(w.gm().menu);
  }
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
  MenuWorld w;
  w.ShowMenu(3);
  ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
  w.Frame();
  EXPECT_EQ(GameManager::gameMode, 1);
  EXPECT_TRUE(w.Object("LockedHint").activeSelf());
  EXPECT_FALSE(w.menu().playBtn->activeSelf());
}

TEST_F(MenuTest, TheRestartSetsTheContinueThresholdFromTheShownBest) {
  struct Case {
    int best, threshold;
  } cases[] = {{0, 55}, {120, 55}, {400, 133}, {90000, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    Prefs::Install(nullptr);
    Prefs::Current().SetInt(PrefKeys::best1, c.best);
    Prefs::Current().SetInt(PrefKeys::hardmode, 1);  // no pop-up in the way
    MenuWorld w;
    w.ShowMenu(1);
    ASSERT_TRUE(w.TapPlay());
    EXPECT_EQ(w.gm().continumScore, c.threshold);
  }
}

TEST_F(MenuTest, RateOpensTheConfiguredStorePageLeadersTheServicesScreensAndShareThePromoPicture) {
  Prefs::Current().SetInt(PrefKeys::best2, 3);  // a hardcore best: the share button shows after the sign-in
  test::RecordingGames games;
  test::RecordingShare sheet;
  MenuWorld w;
  w.ShowMenu(1);
  ASSERT_FALSE(LinkOpener::usingSystemOpener()) << "tests never start programs";
  Log::Clear();
  ASSERT_TRUE(w.Tap(w.Object("Rate")));
  EXPECT_TRUE(Log::Contains("Open link: https://play.google.com/store/apps/details?id=" +
                            std::string(AppConfig::kPackageId)));
  ASSERT_TRUE(w.Tap(w.Object("Leaderboard")));
  EXPECT_EQ(games.leaderboardShows, 1) << "signed in on the first frame";
  ASSERT_TRUE(w.Tap(w.Object("Share")));
  ASSERT_EQ(sheet.shares.size(), 1u);
  EXPECT_EQ(sheet.shares[0].first, ShareManager::instance->promoImage());
  EXPECT_EQ(sheet.shares[0].second, AppConfig::kShareText);
  int width = 0, height = 0;
  EXPECT_TRUE(PngFile::Size(sheet.shares[0].first, width, height)) << "a picture";
  EXPECT_TRUE(w.gm().menu) << "none of them leaves the menu";
}

TEST_F(MenuTest, TheShareButtonWaitsForAHardcoreBest) {
  MenuWorld w;
  w.ShowMenu(1);
  EXPECT_FALSE(w.Object("Share").activeSelf());
  EXPECT_TRUE(w.Object("Rate").activeSelf());
}

}  // namespace
}  // namespace hm
