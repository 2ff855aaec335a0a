/*
 * Runs the game manager through scoring, game over and restart, and checks what each leaves
 * behind: the HUD text, the stored bests, the games count, the cover's alpha and the sprite index.
 * The mode is shared static state, so the fixture resets it before and after each test, and a
 * change of mode needs a frame before the run that relies on it.
 */
#include <gtest/gtest.h>

#include "core/PrefKeys.h"
#include "flow/FadeOut.h"
#include "flow/GameManager.h"
#include "flow/ScoreFX.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIText.h"

namespace hm {
namespace {

// The game manager with its HUD label, pulse and cover, and nothing else of the game.
struct RunFixture : ::testing::Test {
  Scene scene;
  GameManager* gm = nullptr;
  UIText* hud = nullptr;
  UIGroup* cover = nullptr;
  FadeOut* fade = nullptr;
  void SetUp() override {
    Prefs::Install(nullptr);
    GameManager::gameMode = 0;
    GameObject& label = scene.CreateObject("score");
    hud = &label.AddComponent<UIText>();
    ScoreFX& fx = label.AddComponent<ScoreFX>();
    fx.thisT = &label.transform();
    GameObject& coverObj = scene.CreateObject("cover");
    cover = &coverObj.AddComponent<UIGroup>();
    fade = &coverObj.AddComponent<FadeOut>();
    fade->canvasGroup = cover;
    gm = &scene.CreateObject("gm").AddComponent<GameManager>();
    gm->scoreHUD = hud;
    gm->scoreFX = &fx;
    gm->loadFade = fade;
    // The references between components are set before Load() and the first frame, so neither runs
    // on a half-wired manager.
    scene.Load();
    scene.Tick(1.0f / 60);
  }
  void TearDown() override {
    Prefs::Install(nullptr);
    GameManager::gameMode = 0;
  }
  // No frame passes between points, so the HUD text must be right straight after the last call.
  void Score(int points) {
    for (int i = 0; i < points; ++i) gm->IncreaseScore();
  }
  void EndRun() {
    gm->GameOver(false);
    scene.Tick(1.0f / 60);
  }
};

TEST_F(RunFixture, ScoreShowsOnTheHudAndTheBestIsStoredUnderTheModesKeyEveryTime) {
  Score(12);
  EXPECT_EQ(hud->text, "12");
  EndRun();
  EXPECT_TRUE(gm->gameOver);
  EXPECT_TRUE(gm->menu);
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::best1), 12);
  EXPECT_EQ(gm->BestScore(), 12);

  gm->Restart();
  EXPECT_FALSE(gm->gameOver);
  EXPECT_FALSE(gm->menu);
  EXPECT_EQ(gm->GetScore(), 0);
  EXPECT_EQ(hud->text, "0");
  Score(5);
  EndRun();
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::best1), 12) << "written again, unchanged";
  EXPECT_FALSE(Prefs::Current().HasKey(PrefKeys::best2));

  gm->Restart();
  GameManager::gameMode = 1;
  scene.Tick(1.0f / 60);  // the key follows the mode from the next frame on
  // 3 is below the classic best of 12, yet it is stored, since each mode has its own best.
  Score(3);
  EndRun();
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::best2), 3);
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::best1), 12);
}

// The limit is strict: 10 adds nothing and 11 adds one, or two in hardcore. The four runs add 0 +
// 1 + 2 + 0 = 3 in all.
TEST_F(RunFixture, GamesCountGrowsOnlyForRunsOverTenAndHardcoreCountsTwice) {
  struct Case {
    float mode;
    int score;
    int added;
  } cases[] = {{0, 10, 0}, {0, 11, 1}, {1, 11, 2}, {1, 10, 0}};
  for (const Case& c : cases) {
    GameManager::gameMode = c.mode;
    scene.Tick(1.0f / 60);
    int before = gm->gamesCount;
    Score(c.score);
    EndRun();
    gm->Restart();
    EXPECT_EQ(gm->gamesCount - before, c.added) << "mode " << c.mode << " score " << c.score;
  }
  EXPECT_EQ(gm->continueChance(), 3);
}

TEST_F(RunFixture, RestartCoversTheScreenAndTheCoverClearsAfterItsDelay) {
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);
  EXPECT_LT(cover->alpha, 0.05f) << "the cover at scene load clears by itself";
  gm->Restart();
  EXPECT_EQ(cover->alpha, 1);
  // 0.2 s is still inside the delay; the next 0.1 s brings it to 0.3 s, past 0.25.
  scene.Tick(0.2f);
  EXPECT_EQ(cover->alpha, 1) << "held for 0.25 s of unscaled time";
  scene.Tick(0.1f);
  EXPECT_LT(cover->alpha, 1);
  // Had the first delay stood, 0.05 s would leave the cover full.
  fade->Fade(0.25f);
  fade->Fade(0);
  EXPECT_EQ(cover->alpha, 1);
  scene.Tick(0.05f);
  EXPECT_LT(cover->alpha, 1) << "the later Fade(0) wins";
}

TEST_F(RunFixture, SpriteIndexGoesBackToFiveAtRestart) {
  // Static, so it outlives a run; 11 makes sure the 5 comes from Restart().
  GameManager::spriteIndex = 11;
  gm->Restart();
  EXPECT_EQ(GameManager::spriteIndex, 5);
}

}  // namespace
}  // namespace hm
