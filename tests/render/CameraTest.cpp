// Camera conversions between world units and screen pixels (origin bottom-left).
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace hm {
namespace {

TEST(Camera, WorldAndScreenPointsRoundTripAroundTheCameraPosition) {
  Screen::SetSize(540, 960);
  Scene scene;
  GameObject& o = scene.CreateObject("Camera");
  Camera& cam = o.AddComponent<Camera>();
  cam.orthographicSize = 5;
  o.transform().SetPosition({3, 2, -10});
  scene.Load();
  EXPECT_EQ(Camera::main(), &cam);
  Vec3 center = cam.WorldToScreenPoint({3, 2, 0});
  EXPECT_FLOAT_EQ(center.x, 270);
  EXPECT_FLOAT_EQ(center.y, 480);
  Vec3 top = cam.WorldToScreenPoint({3, 7, 0});
  EXPECT_FLOAT_EQ(top.y, 960) << "orthographic size is half the visible height";
  Vec3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint({-1.25f, 4.5f, 0}));
  EXPECT_NEAR(back.x, -1.25f, 1e-4);
  EXPECT_NEAR(back.y, 4.5f, 1e-4);
  o.SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace hm
