// The bot plays run after run in one scene the way a person would: when a run ends it waits for the menu
// and taps its play button through the pointer, like any finger.
#include <gtest/gtest.h>

#include "Bot.h"
#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "flow/ModHud.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Screen.h"
#include "scene/GameScene.h"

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
