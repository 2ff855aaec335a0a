// The bot plays run after run in one scene the way a person would: when a run ends it waits for the menu
// and taps its play button through the pointer, like any finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Bot.h"
#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "flow/ModHud.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Screen.h"
#include "platform/services/ScriptedAds.h"
#include "platform/services/ServiceCalls.h"
#include "scene/GameScene.h"
#include "services/AdsController.h"

namespace hm {
namespace {

TEST(BotMenu, TheBotPlaysManyRunsInARowThroughThePlayButton) {
  for (float mode : {0.0f, 1.0f}) {
    SCOPED_TRACE(mode);
    Prefs::Install(nullptr);
    ModHud::forcedMode = mode;  // hardcore is locked in a fresh store: only the command line plays it
    Screen::SetSize(540, 960);
    Scene scene(5);
    BuildGameScene(scene);
    scene.Load();
    Bot bot(BotModel::FromTuning(1.0f / 60));
    GameManager& gm = *GameManager::instance;
    int runsEnded = 0, runsStarted = 0;
    bool wasOver = false;
    for (int f = 0; f < 60 * 60 * 20 && runsStarted < 3; ++f) {
      scene.input().Override(bot.Decide());
      scene.Tick(1.0f / 60);
      if (gm.gameOver && !wasOver) ++runsEnded;
      if (!gm.gameOver && wasOver) {
        ++runsStarted;
        EXPECT_EQ(gm.GetScore(), 0);
      }
      wasOver = gm.gameOver;
    }
    EXPECT_EQ(runsStarted, 3) << runsEnded << " runs ended";
    EXPECT_EQ(bot.playPresses(), runsStarted) << "each new run by one tap on play";
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
  }
}

// With videos to watch, the bot takes the offers after its runs: a continue puts it back into the run, the
// coin bonus multiplies the coins, and each run still ends in the menu and a tap on play.
TEST(BotMenu, TheBotTakesTheOffersAndItsRunsStillReachTheMenu) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  Screen::SetSize(540, 960);
  ServiceCalls::Clear();
  ScriptedAds ads(std::vector<AdResult>(200, AdResult::Skipped));
  AdService::Install(&ads);
  {
    Scene scene(5);
    BuildGameScene(scene);
    scene.Load();
    Bot bot(BotModel::FromTuning(1.0f / 60));
    GameManager& gm = *GameManager::instance;
    int continues = 0, menus = 0;
    bool wasMenu = false;
    for (int f = 0; f < 60 * 60 * 30 && (continues == 0 || menus < 3); ++f) {
      scene.input().Override(bot.Decide());
      scene.Tick(1.0f / 60);
      if (AdsController::instance->continues.count > 0 && gm.gameOver == false && !gm.menu) continues = 1;
      if (gm.menu && !wasMenu) ++menus;
      wasMenu = gm.menu;
      // Many games counted, as late in a session: the continue offer is likely.
      if (!gm.gameOver) gm.gamesCount = std::max(gm.gamesCount, 90);
    }
    EXPECT_EQ(continues, 1) << "a continue was taken";
    EXPECT_GE(menus, 3);
    EXPECT_FALSE(ads.shown().empty());
  }
  AdService::Install(nullptr);
  ServiceCalls::Clear();
  ModHud::forcedMode.reset();
  GameManager::gameMode = 0;
}

// Told to leave the menu up (for a picture of it), the bot does.
TEST(BotMenu, ABotThatDoesNotPressPlayLeavesTheMenuUp) {
  Prefs::Install(nullptr);
  Scene scene(5);
  BuildGameScene(scene);
  scene.Load();
  Bot bot(BotModel::FromTuning(1.0f / 60));
  bot.pressPlay = false;
  scene.Tick(1.0f / 60);
  GameManager::instance->GameOver(false);
  for (int f = 0; f < 600; ++f) {
    scene.input().Override(bot.Decide());
    scene.Tick(1.0f / 60);
  }
  EXPECT_TRUE(GameManager::instance->menu);
  EXPECT_TRUE(MenuPanel::instance->shown());
  EXPECT_EQ(bot.playPresses(), 0);
}

}  // namespace
}  // namespace hm
