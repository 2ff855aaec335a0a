#include <gtest/gtest.h>

#include "Bot.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "player/Player.h"
#include "scene/GameScene.h"

namespace hm {

// The score check on regaining focus: honest play (the bot's, with its bumps and tumbles, a restart and
// a continue) never trips it; a score raised from outside does.
TEST(ScoreCheck, HonestRunsPassAndARaisedScoreClosesTheGame) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 0;
  Scene scene(3);
  BuildGameScene(scene);
  scene.Load();
  Bot bot(BotModel::FromTuning(1.0f / 60));
  GameManager& gm = *GameManager::instance;
  auto playAndCheck = [&](int frames) {
    for (int i = 0; i < frames && !gm.gameOver; ++i) {
      scene.input().Override(bot.Decide());
      scene.Tick(1.0f / 60);
    }
    scene.SetFocus(false);
    scene.SetFocus(true);
    return !scene.clock().quitRequested;
  };
  EXPECT_TRUE(playAndCheck(1500));
  ASSERT_GT(gm.GetScore(), 5);
  if (Player::instance->positions().size() >= 2) {
    Player::instance->Continue();
    gm.gameOver = false;
    EXPECT_TRUE(playAndCheck(600)) << "a continue keeps the score and its landings";
  }
  gm.Restart();
  EXPECT_TRUE(playAndCheck(600)) << "a restart clears both";

  gm.IncreaseScore();  // a point with no landing behind it
  scene.SetFocus(false);
  scene.SetFocus(true);
  EXPECT_TRUE(scene.clock().quitRequested);
  GameManager::gameMode = 0;
}

// A developer's picture of a record raises the score by hand and turns the check off: coming back from
// the share sheet it shows leaves the game running, so the run goes on to the menu and is stored.
TEST(ScoreCheck, TurnedOffARaisedScoreKeepsTheGameRunning) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 0;
  Scene scene(3);
  BuildGameScene(scene);
  scene.Load();
  scene.Tick(1.0f / 60);
  for (int i = 0; i < 31; ++i) GameManager::instance->IncreaseScore();
  LevelGenerator::instance->checkScore = false;
  scene.SetFocus(false);
  scene.SetFocus(true);
  EXPECT_FALSE(scene.clock().quitRequested);
  GameManager::gameMode = 0;
}

}  // namespace hm
