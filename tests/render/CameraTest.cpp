// Camera conversions between world units and screen pixels (origin bottom-left).
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameBuilder.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"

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

// Below the aspect where the width would fall under minHalfWidth the view keeps that width and grows in
// height; above it the height is orthographicSize as before. The drawn frame and the camera's own
// conversions use the same view, so what the game computes as in view is what is drawn.
TEST(Camera, ANarrowScreenKeepsTheMinimumWidthAndTheFrameIsDrawnThroughTheSameView) {
  const struct {
    int width, height;
    float halfHeight;
  } cases[] = {
      {540, 960, 4.0f},    // 9:16 exactly: both rules agree
      {1920, 820, 4.0f},   // wide: the height rules
      {960, 960, 4.0f},
      {400, 960, 5.4f},    // 2.25 * 960 / 400
      {400, 1000, 5.625f}, // 1:2.5
      {300, 1200, 9.0f},
  };
  Sprite tri;
  tri.vertices = {{{0, 0}, {1, 1, 1, 1}, 0xFFFFFFFFu}, {{1, 0}, {1, 1, 1, 1}, 0xFFFFFFFFu}, {{0, 1}, {1, 1, 1, 1}, 0xFFFFFFFFu}};
  tri.indices = {0, 1, 2};
  for (const auto& c : cases) {
    Screen::SetSize(c.width, c.height);
    Scene scene;
    GameObject& o = scene.CreateObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    cam.orthographicSize = 4;
    cam.minHalfWidth = 2.25f;
    o.transform().SetPosition({3, 2, -10});
    GameObject& s = scene.CreateObject("Sprite");
    s.transform().SetPosition({1.5f, 0.5f, 0});
    s.AddComponent<SpriteRenderer>().sprite = &tri;
    scene.Load();
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_FLOAT_EQ(cam.HalfHeight(c.width, c.height), c.halfHeight) << what;
    EXPECT_GE(cam.ViewMax().x - cam.ViewMin().x, 2 * 2.25f - 1e-4f) << what;
    EXPECT_NEAR(cam.ViewMax().y - cam.ViewMin().y, 2 * c.halfHeight, 1e-4f) << what;

    FrameBuilder builder;
    DrawList list;
    builder.Build(RenderRegistry::Get(), c.width, c.height, list);
    ASSERT_EQ(list.vertices.size(), 3u) << what;
    for (size_t i = 0; i < 3; ++i) {
      const Vec2 local = tri.vertices[i].position;
      const Vec3 want = cam.WorldToScreenPoint({1.5f + local.x, 0.5f + local.y, 0});
      EXPECT_NEAR(list.vertices[i].x, want.x, 0.01f) << what << " vertex " << i;
      EXPECT_NEAR(list.vertices[i].y, want.y, 0.01f) << what << " vertex " << i;
    }
  }
  Screen::SetSize(540, 960);
}

}  // namespace
}  // namespace hm
