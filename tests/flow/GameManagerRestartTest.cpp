// The restart in the game's own scene: wherever the last run ended, the new level keeps its first coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "level/LevelGenerator.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/services/RunSeeds.h"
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

// A seed the services hold for the mode (a score server's ticket) is the new run's seed; with none
// installed, or none held for the mode, the run's seed is drawn from the random source as always.
TEST(GameManagerRestart, ARunTakesAHeldSeedOfItsModeElseDrawsOne) {
  struct Held : RunSeeds {
    std::optional<uint64_t> TakeSeed(float mode) override {
      asked.push_back(mode);
      if (mode != 1 || seeds.empty()) return std::nullopt;
      const uint64_t s = seeds.back();
      seeds.pop_back();
      return s;
    }
    std::vector<uint64_t> seeds{424242};
    std::vector<float> asked;
  } held;
  auto restartSeed = [](RunSeeds* installed, float mode) {
    Prefs::Install(nullptr);
    ModHud::forcedMode = mode;  // the scene loads it
    Scene scene(7);
    GameSceneHandles h = BuildGameScene(scene);
    scene.Load();
    scene.Tick(1.0f / 60);
    h.gameManager->GameOver(false);
    RunSeeds::Install(installed);
    h.gameManager->Restart();
    RunSeeds::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    Prefs::Install(nullptr);
    return h.gameManager->runSeed();
  };
  const uint64_t drawn = restartSeed(nullptr, 1);
  EXPECT_EQ(restartSeed(nullptr, 1), drawn) << "drawn from the scene's seed: the same every time";
  EXPECT_EQ(restartSeed(&held, 0), restartSeed(nullptr, 0)) << "none held for classic";
  EXPECT_EQ(restartSeed(&held, 1), 424242u);
  EXPECT_EQ(restartSeed(&held, 1), drawn) << "a held seed is handed out once";
  EXPECT_EQ(held.asked, (std::vector<float>{0, 1, 1}));
}

}  // namespace
}  // namespace hm
