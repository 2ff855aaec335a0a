// The spring in the game's own scene: a caught box carries it as a child, and taking it on allocates
// nothing in the middle of a run.
#include <gtest/gtest.h>

#include "AllocationCount.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "player/Player.h"
#include "player/Spring.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

TEST(Spring, ACaughtBoxTakesTheSpringOnWithoutAllocating) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 0;
  Scene scene(7);
  GameSceneHandles h = BuildGameScene(scene);
  scene.Load();
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);
  ASSERT_NE(Spring::instance, nullptr);
  GameObject& spider = scene.CreateObject("Spider");
  spider.transform().SetPosition(h.player->transform().position());
  Player::instance->CatchPlayer(spider.transform());
  scene.Tick(1.0f / 60);  // the catch takes hold at the end of this frame
  ASSERT_TRUE(Player::instance->Catched());
  ASSERT_NE(Spring::instance->transform().parent(), &h.player->transform()) << "not yet on the box";

  long allocations;
  {
    test::AllocationCount count;
    scene.Tick(1.0f / 60);
    allocations = count.count();
  }
  EXPECT_EQ(Spring::instance->transform().parent(), &h.player->transform()) << "the box carries it";
  EXPECT_EQ(allocations, 0);
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
