// The assembled game in hardcore mode, played by the bot for a long while, restarting after every run:
// every kind of obstacle is in the scene and placed, passed obstacles are gone, and the number of objects
// stays flat however long the session lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>
#include <string>

#include "apps/Showcase.h"
#include "obstacles/ObstacleKind.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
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

// A tread a few stairs ahead of x: the middle of the first one whose start lies more than `ahead` past x.
Vec3 TreadAhead(const std::vector<Vec3>& p, float x, float ahead) {
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i - 1].y == p[i].y && p[i - 1].x > x + ahead) return (p[i - 1] + p[i]) * 0.5f;
  return p.back();
}

TEST(HardcorePlay, ASessionPlacesEveryKindReleasesWhatItPassesAndStaysTheSameSize) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = 1;  // the mode selector loads it as the scene loads
  Scene scene(11);
  GameSceneHandles h = BuildGameScene(scene);
  LevelGenerator& level = *h.level;
  level.obstacleChance.min = level.obstacleChance.max;  // as dense as a long run gets, from the start
  scene.Load();
  GameManager& gm = *h.gameManager;
  Player& player = *Player::instance;

  // The box is carried up the stairs (set down a little ahead every third of a second, whatever hit it),
  // so the level keeps building and passing obstacles at a steady pace; every minute a new run starts.
  constexpr int kFrames = 60 * 60 * 8;  // eight minutes of play
  std::vector<size_t> afterRebuild;  // the scene's size on the frame after each new run began
  bool rebuilt = false;
  std::set<std::string> kinds;
  int runs = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame % 20 == 19) {
      const Vec3 tread = TreadAhead(level.levelPoints(), player.Position().x, 0.8f);
      player.Respawn(tread + Vec3{0, 0.26f, 0}, false);
    }
    scene.Tick(1.0f / 60);
    for (const auto& o : level.obstacles()) {
      ASSERT_TRUE(o);
      kinds.insert(std::string(ObstacleKind(&o->gameObject())));
    }
    if (rebuilt) afterRebuild.push_back(scene.objects().size());
    rebuilt = false;
    if (gm.gameOver || frame % 3600 == 3599) {
      gm.Restart();
      ++runs;
      rebuilt = true;
      // A rebuild switches every obstacle of the last run off.
      for (const auto& o : level.obstacles()) EXPECT_FALSE(o && o->gameObject().activeInHierarchy());
    }
    // Nothing the box has left more than 10 behind outlives the batch that passes it.
    if (!level.building()) {
      for (const auto& o : level.obstacles()) EXPECT_LE(player.Position().x - o->position().x, 10 + 10) << RootName(*o);
    }
  }
  EXPECT_GT(level.obstaclesCreated(), 500) << "the session met many obstacles";
  EXPECT_EQ(kinds, (std::set<std::string>{"saw", "dog", "spike", "fist", "tap", "spider"})) << "every kind is placed";
  // The session is the same size at its end as after its start: passed and cleared obstacles are
  // released, so every new run starts from exactly as many objects as the first new run did. (The most
  // objects within a run follow how densely the obstacles happen to come, not what is left over.)
  ModHud::forcedMode.reset();
  GameManager::gameMode = 0;
  ASSERT_GE(afterRebuild.size(), 7u) << runs << " runs";
  for (size_t i = 1; i < afterRebuild.size(); ++i) EXPECT_EQ(afterRebuild[i], afterRebuild[0]) << "run " << i + 2;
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
