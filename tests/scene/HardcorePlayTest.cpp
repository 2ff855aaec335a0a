// The assembled game in hardcore mode, played by the bot for a long while, restarting after every run:
// every kind of obstacle is in the scene and placed, passed obstacles are gone, and the number of objects
// stays flat however long the session lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "Bot.h"
#include "apps/Showcase.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "player/Player.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

std::string RootName(const Transform& t) {
  const Transform* r = &t;
  while (r->parent()) r = r->parent();
  return r->gameObject().name();
}

TEST(HardcorePlay, ASessionPlacesEveryKindReleasesWhatItPassesAndStaysTheSameSize) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 1;
  Scene scene(11);
  GameSceneHandles h = BuildGameScene(scene);
  LevelGenerator& level = *h.level;
  level.obstacleChance.min = level.obstacleChance.max;  // as dense as a long run gets, from the start
  scene.Load();
  Bot bot(BotModel::FromTuning(1.0f / 60));
  GameManager& gm = *h.gameManager;

  constexpr int kFrames = 60 * 60 * 8;  // eight minutes of play
  size_t firstHalfMost = 0, secondHalfMost = 0;
  std::set<std::string> kinds;
  int runs = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    scene.input().Override(bot.Decide());
    scene.Tick(1.0f / 60);
    for (const auto& o : level.obstacles()) {
      ASSERT_TRUE(o);
      kinds.insert(RootName(*o));
    }
    if (frame > 600) {
      size_t& most = frame < kFrames / 2 ? firstHalfMost : secondHalfMost;
      most = std::max(most, scene.objects().size());
    }
    if (gm.gameOver) {
      gm.Restart();
      ++runs;
      // A rebuild switches every obstacle of the last run off.
      for (const auto& o : level.obstacles()) EXPECT_FALSE(o && o->gameObject().activeInHierarchy());
    }
    // Nothing the box has left more than 10 behind outlives the batch that passes it.
    if (!level.building())
      for (const auto& o : level.obstacles())
        EXPECT_LE(Player::instance->Position().x - o->position().x, 10 + 10) << RootName(*o);
  }
  EXPECT_GT(level.obstaclesCreated(), 100) << "the session met many obstacles";
  EXPECT_EQ(kinds.size(), 6u) << "every kind is placed";
  // The session is the same size at its end as after its start: passed and cleared obstacles are released.
  EXPECT_LE(secondHalfMost, firstHalfMost + firstHalfMost / 10) << runs << " runs";
}

TEST(HardcorePlay, TheShowcasePlacesEachKindFromTheScenesOwnTemplates) {
  for (std::string_view kind : Showcase::kKinds) {
    SCOPED_TRACE(std::string(kind));
    Prefs::Install(nullptr);
    GameManager::gameMode = 0;
    Scene scene(1);
    GameSceneHandles h = BuildGameScene(scene);
    scene.Load();
    scene.Tick(1.0f / 60);
    ASSERT_TRUE(Showcase::Place(kind));
    ASSERT_EQ(h.level->obstacles().size(), 1u) << "the scene has a template for it";
    const Transform& o = *h.level->obstacles().front();
    EXPECT_TRUE(o.gameObject().activeInHierarchy());
    for (int i = 0; i < 30; ++i) scene.Tick(1.0f / 60);
    EXPECT_TRUE(h.level->obstacles().front()) << "it is still there half a second later";
  }
  EXPECT_NE(Showcase::CheckKind("cat"), "");
  EXPECT_EQ(Showcase::CheckKind("spider"), "");
}

}  // namespace
}  // namespace hm
