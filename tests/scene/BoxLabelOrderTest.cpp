// The coins label printed on the box draws over the box's own sprites however the box is sorted: before
// play raises it, raised, and raised again after a new paint captured the raised orders.
#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIText.h"
#include "player/PlayerMask.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

TEST(BoxLabelOrder, TheCoinsLabelStaysOverTheBoxAtEveryRaise) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 0;
  Scene scene(1);
  GameSceneHandles h = BuildGameScene(scene);
  scene.Load();
  for (int i = 0; i < 5; ++i) scene.Tick(1.0f / 60);  // the box is painted and its orders captured
  ASSERT_NE(PlayerMask::instance, nullptr);
  const UICanvas* label = h.coinsLabel->transform().parent()->gameObject().GetComponent<UICanvas>();
  ASSERT_NE(label, nullptr);
  auto expectOver = [&](const char* when) {
    for (const auto& s : PlayerMask::instance->playerSprites) {
      if (const SpriteRenderer* sprite = s.get()) {
        EXPECT_GT(label->sortingOrder, sprite->sortingOrder) << when;
      }
    }
  };
  expectOver("before play raises the box");
  PlayerMask::instance->EnableMask(false);  // raised for play, as after a hit or a respawn
  expectOver("raised");
  PlayerMask::instance->LoadSorting();  // a new paint while raised: the raised orders are the new base
  PlayerMask::instance->EnableMask(false);
  expectOver("raised after a paint while raised");
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
