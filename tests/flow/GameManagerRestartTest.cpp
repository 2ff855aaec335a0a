// The restart in the game's own scene: wherever the last run ended, the new level keeps its first coins.
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

int ActiveCoins(const LevelGenerator& gen) {
  return static_cast<int>(std::count_if(gen.coins.begin(), gen.coins.end(),
                                        [](const Ref<Transform>& c) { return c && c->gameObject().activeSelf(); }));
}

TEST(GameManagerRestart, TheNewLevelKeepsItsCoinsWhereverTheLastRunEnded) {
  // Where the box was when the play button came: at the spawn point, a little way on, far on.
  for (float endX : {0.6f, 16.0f, 95.0f, 1000.0f}) {
    Prefs::Install(nullptr);
    GameManager::gameMode = 0;
    Scene scene(7);
    GameSceneHandles h = BuildGameScene(scene);
    h.level->coinChance = {100, 100};  // a coin on every stair: each stair built shows one
    scene.Load();
    scene.Tick(1.0f / 60);
    ASSERT_GT(h.level->stairsBuilt(), 0);
    ASSERT_EQ(ActiveCoins(*h.level), h.level->stairsBuilt()) << "a fresh level";

    h.player->transform().SetPosition({endX, 0.26f + endX, 0});
    h.gameManager->GameOver(false);
    h.gameManager->Restart();
    const int built = h.level->stairsBuilt();
    ASSERT_GT(built, 0);
    EXPECT_EQ(ActiveCoins(*h.level), std::min(built, static_cast<int>(h.level->coins.size())))
        << "restart after a run that ended at x = " << endX;
    EXPECT_EQ(h.player->transform().position(), GameTuning::Default().spawn);
  }
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
