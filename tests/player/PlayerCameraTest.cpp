#include <gtest/gtest.h>

#include <cmath>

#include "flow/ScoreFX.h"
#include "platform/Scene.h"
#include "player/PlayerCamera.h"

namespace hm {
namespace {

TEST(PlayerCamera, FollowsAtItsOffsetFreezesOnStopAndSnapsBackOnReset) {
  Scene scene;
  GameObject& box = scene.CreateObject("box");
  GameObject& camObj = scene.CreateObject("camera");
  PlayerCamera& cam = camObj.AddComponent<PlayerCamera>();
  cam.player = &box.transform();
  cam.offset = {1, 2, -10};
  cam.followSpeed = 6;
  scene.Load();
  scene.Tick(0.1f);
  EXPECT_EQ(PlayerCamera::instance, &cam);
  cam.ResetPosition();
  EXPECT_EQ(camObj.transform().position(), (Vec3{1, 2, -10}));
  box.transform().SetPosition({10, 0, 4});
  scene.Tick(Clock::kTickSeconds);  // t = 6/60 of the way, on every axis
  EXPECT_NEAR(camObj.transform().position().x, 1 + 0.1f * 10, 1e-4);
  EXPECT_NEAR(camObj.transform().position().z, -10 + 0.1f * 4, 1e-4);
  box.transform().SetPosition({10, 0, 0});

  cam.stop = true;
  Vec3 frozen = camObj.transform().position();
  box.transform().SetPosition({10, -50, 0});
  scene.Tick(0.1f);
  EXPECT_EQ(camObj.transform().position(), frozen);
  cam.ResetPosition();
  EXPECT_FALSE(cam.stop);
  EXPECT_EQ(camObj.transform().position(), (Vec3{11, -48, -10}));

  // Scaled time drives the camera: at time scale 0 it stays.
  scene.clock().timeScale = 0;
  box.transform().SetPosition({0, 0, 0});
  scene.Tick(0.1f);
  EXPECT_EQ(camObj.transform().position(), (Vec3{11, -48, -10}));
}

TEST(ScoreFX, JumpsToRestPlusAmountAndEasesBackOnUnscaledTime) {
  Scene scene;
  GameObject& label = scene.CreateObject("score");
  label.transform().SetLocalScale({2, 2, 1});
  ScoreFX& fx = label.AddComponent<ScoreFX>();
  fx.thisT = &label.transform();
  fx.scaleSpeed = 5;
  scene.Load();
  scene.Tick(0.02f);
  fx.ScaleUp({0.35f, 0.35f, 0.35f});
  EXPECT_EQ(label.transform().localScale(), (Vec3{2.35f, 2.35f, 1.35f}));
  scene.clock().timeScale = 0;  // paused game: the pulse still eases back
  scene.Tick(0.1f);             // six ticks, each 5/60 of the way back
  EXPECT_NEAR(label.transform().localScale().x, 2 + 0.35f * std::pow(1 - 5.0f / 60, 6.0f), 1e-4);
  fx.ScaleUp({0.35f, 0.35f, 0.35f});  // a second point: back to rest + 0.35, whatever it had shrunk to
  EXPECT_NEAR(label.transform().localScale().x, 2.35f, 1e-6);
  for (int i = 0; i < 60; ++i) scene.Tick(0.05f);
  EXPECT_NEAR(label.transform().localScale().x, 2, 1e-4);
}

}  // namespace
}  // namespace hm
