// What the player sees: at every window shape from a tall phone to a wide monitor the box and the stairs
// ahead of it are in view, with the camera where it follows the box to.
#include <gtest/gtest.h>

#include <string>

#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "player/PlayerCamera.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

bool Inside(Vec2 p, Vec2 lo, Vec2 hi) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }

TEST(GameView, TheBoxAndTheStairsAheadAreInViewFromTallToWideScreens) {
  const GameTuning& t = GameTuning::Default();
  const struct {
    int width, height;
  } screens[] = {
      {300, 1200},   // 1:4, narrower than any phone
      {400, 1000},   // 1:2.5
      {1080, 2400},  // 9:20
      {400, 960},
      {540, 960},    // 9:16
      {768, 1024},   // 3:4
      {1000, 1000},
      {1920, 1080},  // 16:9
      {1920, 820},   // about 21:9
      {2520, 1080},  // 21:9
  };
  // The box stands at the back of a tread; the corners of the next three stairs at their steepest and at
  // their longest, the box's feet as the base.
  const Vec2 steepest{t.treads.min, t.risers.max}, longest{t.treads.max, t.risers.max};
  for (const auto& s : screens) {
    const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height);
    Screen::SetSize(s.width, s.height);
    Prefs::Install(nullptr);
    GameManager::gameMode = 0;
    Scene scene(1);
    GameSceneHandles h = BuildGameScene(scene);
    scene.Load();
    scene.Tick(1.0f / 60);  // the camera rig publishes itself on its first frame
    ASSERT_NE(PlayerCamera::instance, nullptr);
    PlayerCamera::instance->ResetPosition();  // where it settles while following the box
    const Vec2 lo = h.camera->ViewMin(), hi = h.camera->ViewMax();
    const Vec2 box = h.player->transform().position().xy();
    const Vec2 half = t.boxSize * 0.5f;
    EXPECT_TRUE(Inside(box - half, lo, hi) && Inside(box + half, lo, hi))
        << what << ": box (" << box.x << ", " << box.y << ") view x [" << lo.x << ", " << hi.x << "] y [" << lo.y
        << ", " << hi.y << "]";
    const Vec2 feet{box.x - half.x, box.y - half.y};
    for (int k = 1; k <= 3; ++k) {
      for (Vec2 stair : {steepest, longest}) {
        const Vec2 corner = feet + stair * static_cast<float>(k);
        EXPECT_TRUE(Inside(corner, lo, hi)) << what << ": stair " << k << " ahead at (" << corner.x << ", "
                                            << corner.y << ") view x [" << lo.x << ", " << hi.x << "]";
      }
    }
  }
  Screen::SetSize(540, 960);
  GameManager::gameMode = 0;
}

}  // namespace
}  // namespace hm
