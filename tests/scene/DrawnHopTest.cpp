// A held hop in the game's own scene, watched as a display of each common rate draws it: the box glides
// every frame, and the head and the view follow it as drawn.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "player/Player.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

struct DrawnFrame {
  float box, head, view;  // drawn x of the box, the head and the camera
  float gameBox;          // where the game holds the box
};

// Frames from the first step that moves the box after the press, to the landing.
std::vector<DrawnFrame> HeldHop(int hz) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 0;
  Scene scene(1);
  GameSceneHandles h = BuildGameScene(scene);
  scene.Load();
  const float frame = 1.0f / static_cast<float>(hz);
  for (int i = 0; i < hz; ++i) scene.Tick(frame);  // settled on the start segment
  std::vector<DrawnFrame> out;
  bool airborne = false;
  const float takeOff = h.player->transform().position().x;
  // What each drawn frame shows: looked at while it is drawn, between the last two ticks.
  struct Look : SceneSystem {
    std::function<void()> look;
    void Render() override { look(); }
  } drawn;
  DrawnFrame seen{};
  drawn.look = [&] {
    seen = {h.player->transform().drawnPosition().x, h.headHolder->transform().drawnPosition().x,
            h.camera->transform().drawnPosition().x, h.player->transform().position().x};
  };
  scene.AddSystem(&drawn);
  for (int i = 0; i < 2 * hz; ++i) {
    InputFrame in;
    in.down = i == 0;
    in.held = true;
    scene.input().Override(in);
    scene.Tick(frame);
    const Player& p = *Player::instance;
    if (!p.Grounded() && h.player->transform().position().x != takeOff) airborne = true;
    if (airborne && p.Grounded()) break;
    if (airborne) out.push_back(seen);
  }
  scene.RemoveSystem(&drawn);
  Prefs::Install(nullptr);
  return out;
}

class DrawnHop : public ::testing::TestWithParam<int> {};

TEST_P(DrawnHop, TheBoxGlidesEveryFrameAndTheHeadAndViewFollowItSmoothly) {
  const std::vector<DrawnFrame> f = HeldHop(GetParam());
  ASSERT_GT(f.size(), static_cast<size_t>(GetParam() / 4)) << "no hop to watch";
  int stillFrames = 0, gameStill = 0;
  for (size_t i = 1; i < f.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "airborne frame " << i << " at " << GetParam() << " Hz");
    if (!(f[i].box > f[i - 1].box)) ++stillFrames;
    if (!(f[i].gameBox > f[i - 1].gameBox)) ++gameStill;
    if (i < 2) continue;
    // Starting from rest behind a box that moves on at one speed, a follow speeds up frame by frame and
    // never falters; one following the box from step to step stalls whenever a frame brings no step.
    const float headStep = f[i].head - f[i - 1].head, headBefore = f[i - 1].head - f[i - 2].head;
    const float viewStep = f[i].view - f[i - 1].view, viewBefore = f[i - 1].view - f[i - 2].view;
    EXPECT_GE(headStep, headBefore - 1e-5f);
    EXPECT_GE(viewStep, viewBefore - 1e-5f);
  }
  EXPECT_EQ(stillFrames, 0) << "of " << f.size() << " airborne frames (the game's own pose stood still on "
                            << gameStill << ")";
}

INSTANTIATE_TEST_SUITE_P(Displays, DrawnHop, ::testing::Values(60, 90, 120, 144),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
}  // namespace hm
