// The frame is built from where things are drawn, not from where the game holds them between physics
// steps.
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameBuilder.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Shapes.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {
namespace {

class Slide : public Behaviour<Slide> {
 public:
  void FixedUpdate() override {
    Rigidbody& rb = *gameObject().GetComponent<Rigidbody>();
    rb.SetPosition(rb.position() + Vec2{1, 0});  // one unit per step: easy to see in pixels
  }
};

Vec2 Centroid(const DrawList& list) {
  Vec2 sum{};
  for (const DrawVertex& v : list.vertices) sum += Vec2{v.x, v.y};
  return list.vertices.empty() ? sum : sum * (1.0f / static_cast<float>(list.vertices.size()));
}

TEST(FrameBuilder, DrawsABodysChildrenAndTheViewWhereTheyAreDrawn) {
  Scene scene;
  PhysicsWorld world(scene, {0, 0});
  scene.clock().fixedDeltaTime = 4 * Clock::kTickSeconds;
  GameObject& camObject = scene.CreateObject("camera");
  Camera& cam = camObject.AddComponent<Camera>();
  cam.orthographicSize = 5;  // 200 px high: 20 px per unit
  GameObject& body = scene.CreateObject("body");
  body.AddComponent<Rigidbody>(BodyType::Kinematic);
  body.AddComponent<Slide>();
  GameObject& art = scene.CreateObject("art", &body);
  art.transform().SetLocalPosition({0, 1, 0});
  const Sprite square = ShapeBuilder().RoundedRect({0, 0}, {1, 1}, 0, {1, 1, 1, 1}).Build();
  art.AddComponent<SpriteRenderer>().sprite = &square;
  scene.Load();

  scene.Tick(4 * Clock::kTickSeconds);  // one step: the body goes from 0 to 1
  scene.Tick(Clock::kTickSeconds);      // a quarter of the way to the next step
  ASSERT_EQ(body.transform().position().x, 1);
  FrameBuilder builder;
  DrawList list;
  builder.Build(RenderRegistry::Get(), 200, 200, list);
  // Drawn a quarter of the way from 0 to 1 (the game holds 1), one unit up.
  EXPECT_NEAR(Centroid(list).x, 100 + 20 * 0.25f, 0.01f);
  EXPECT_NEAR(Centroid(list).y, 100 + 20 * 1.0f, 0.01f);

  // The view is centred where the camera is drawn.
  camObject.transform().SetDrawnPose({-2, 0, 0}, 0);
  builder.Build(RenderRegistry::Get(), 200, 200, list);
  EXPECT_NEAR(Centroid(list).x, 100 + 20 * (0.25f + 2), 0.01f);
}

}  // namespace
}  // namespace hm
