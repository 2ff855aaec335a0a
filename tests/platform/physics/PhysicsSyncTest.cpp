// What casts see of a scene the game and the step have just moved, and the casts that only ask whether
// anything is hit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "PhysicsTestSupport.h"

namespace hm {
namespace {

using test::PhysicsScene;

// The yes-or-no casts answer as the full casts do: hits, misses, masks, lengths, triggers.
TEST(PhysicsCastAny, AnswersAsTheFullCastsDo) {
  PhysicsScene w;
  w.scene.layers().Define(9, "Obstacle");
  w.Stairs(3);
  w.Box("block", {-1, 3}, BodyType::Static).SetLayer(9);
  GameObject& zone = w.Box("zone", {5, 6}, BodyType::Static);
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  w.scene.Load();
  struct Case {
    const char* name;
    Vec2 origin, direction;
    float radius;  // 0: a ray
    float length;
    uint32_t mask;
    bool hits;
  };
  const uint32_t noBlock = ~(1u << 9);
  const Case cases[] = {
      {"a ray onto the block", {-1, 10}, {0, -1}, 0, kUnlimited, ~0u, true},
      {"a ray past the masked block to the floor", {-1, 10}, {0, -1}, 0, kUnlimited, noBlock, true},
      {"a ray short of the block", {-1, 10}, {0, -1}, 0, 6.4f, ~0u, false},
      {"a ray that only passes a trigger", {5, 8}, {0, -1}, 0, 3, ~0u, false},
      {"a ray up into nothing", {-1, 10}, {0, 1}, 0, kUnlimited, ~0u, false},
      {"a ray with no direction", {-1, 10}, {0, 0}, 0, kUnlimited, ~0u, false},
      {"a circle onto a tread", {1, 5}, {0, -1}, 0.25f, kUnlimited, noBlock, true},
      {"a circle short of the tread", {1, 5}, {0, -1}, 0.25f, 3.7f, noBlock, false},
      {"a circle just reaching the tread", {1, 5}, {0, -1}, 0.25f, 3.76f, noBlock, true},
      {"a circle far above, unlimited", {1, 900}, {0, -1}, 0.25f, kUnlimited, noBlock, true},
      {"a circle beside the stairs' end", {9, 5}, {0, -1}, 0.25f, kUnlimited, ~0u, false},
      {"a circle sideways into a riser", {-1, 0.5f}, {1, 0}, 0.25f, 5, ~0u, true},
      {"a circle sliding along the floor it rests on", {-1, 0.25f}, {-1, 0}, 0.25f, 0.5f, ~0u, false},
      {"a circle that only passes a trigger", {5, 8}, {0, -1}, 0.25f, 3, ~0u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.radius == 0) {
      EXPECT_EQ(static_cast<bool>(w.world.Raycast(c.origin, c.direction, c.length, c.mask)), c.hits);
      EXPECT_EQ(w.world.RaycastAny(c.origin, c.direction, c.length, c.mask), c.hits);
    } else {
      EXPECT_EQ(static_cast<bool>(w.world.CircleCast(c.origin, c.radius, c.direction, c.length, c.mask)), c.hits);
      EXPECT_EQ(w.world.CircleCastAny(c.origin, c.radius, c.direction, c.length, c.mask), c.hits);
    }
  }
}

// The yes-or-no casts keep their own list of the shapes that have no body: whatever the game does to
// such a shape, they see it where the full casts do, at once.
TEST(PhysicsCastAny, SeeAShapeWithoutABodyWhereverTheGameLastPutIt) {
  struct Edit {
    const char* name;
    std::function<void(GameObject&)> apply;
    Vec2 now;      // where a ray down meets it afterwards
    bool goneOld;  // nothing left where it was
  };
  const Edit edits[] = {
      {"moved", [](GameObject& o) { o.transform().SetPosition({6, 0, 0}); }, {6, 0}, true},
      {"turned and moved", [](GameObject& o) {
         o.transform().SetPosition({-6, 0, 0});
         o.transform().SetRotation(45);
       }, {-6, 0}, true},
      {"grown", [](GameObject& o) { o.GetComponent<BoxCollider>()->SetSize({9, 1}); }, {4, 0}, false},
      {"scaled", [](GameObject& o) { o.transform().SetLocalScale({9, 1, 1}); }, {4, 0}, false},
      {"switched off", [](GameObject& o) { o.GetComponent<BoxCollider>()->SetEnabled(false); }, {}, true},
      {"switched off and on", [](GameObject& o) {
         o.GetComponent<BoxCollider>()->SetEnabled(false);
         o.GetComponent<BoxCollider>()->SetEnabled(true);
       }, {0, 0}, false},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    PhysicsScene w;
    GameObject& wall = w.scene.CreateObject("wall");
    wall.AddComponent<BoxCollider>().size = {1, 1};
    w.Step();
    ASSERT_TRUE(w.world.RaycastAny({0, 5}, {0, -1}));
    ASSERT_TRUE(w.world.CircleCastAny({0, 5}, 0.2f, {0, -1}));
    e.apply(wall);
    if (e.goneOld) {
      EXPECT_FALSE(w.world.RaycastAny({0, 5}, {0, -1}));
      EXPECT_FALSE(w.world.CircleCastAny({0, 5}, 0.2f, {0, -1}));
    }
    const bool there = e.now.x != 0 || !e.goneOld;
    EXPECT_EQ(w.world.RaycastAny({e.now.x, 5}, {0, -1}), there);
    EXPECT_EQ(w.world.CircleCastAny({e.now.x, 5}, 0.2f, {0, -1}), there);
    EXPECT_EQ(static_cast<bool>(w.world.Raycast({e.now.x, 5}, {0, -1})), there);
  }
  // A staircase that grows at one end and loses stairs at the other.
  PhysicsScene w;
  EdgeCollider& stairs = w.Stairs(2);
  w.Step();
  ASSERT_TRUE(w.world.RaycastAny({-1, 5}, {0, -1}));
  ASSERT_FALSE(w.world.RaycastAny({7, 9}, {0, -1}));
  std::vector<Vec2> pts(stairs.points().begin() + 2, stairs.points().end());
  pts.push_back(pts.back() + Vec2{0, 1});
  pts.push_back(pts.back() + Vec2{2, 0});
  stairs.SetPoints(pts);
  EXPECT_FALSE(w.world.RaycastAny({-1, 5}, {0, -1}));
  EXPECT_FALSE(w.world.CircleCastAny({-1, 5}, 0.2f, {0, -1}));
  EXPECT_TRUE(w.world.RaycastAny({5, 9}, {0, -1}));
  EXPECT_TRUE(w.world.CircleCastAny({5, 9}, 0.2f, {0, -1}));
}

// A staircase rebuilt with new points keeps the segments made from the same points only while its frame
// stands: scaled in the same frame, every segment is where the new scale puts it.
TEST(PhysicsSync, AStaircaseRebuiltAsItIsScaledHasEverySegmentAtTheNewScale) {
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "not scaled");
    PhysicsScene w;
    GameObject& holder = w.scene.CreateObject("holder");
    GameObject& level = w.scene.CreateObject("level", &holder);
    EdgeCollider& edge = level.AddComponent<EdgeCollider>();
    std::vector<Vec2> pts{{-4, 1}, {0, 1}, {0, 2}, {4, 2}};
    edge.SetPoints(pts);
    w.Step();
    ASSERT_NEAR(w.world.Raycast({-2, 10}, {0, -1}).distance, 9, 1e-4f);
    if (scaled) holder.transform().SetLocalScale({1, 2, 1});
    pts.push_back({4, 3});
    edge.SetPoints(pts);
    const float y = scaled ? 2.0f : 1.0f;
    EXPECT_NEAR(w.world.Raycast({-2, 10}, {0, -1}).distance, 10 - y, 1e-4f);
    EXPECT_NEAR(w.world.Raycast({2, 10}, {0, -1}).distance, 10 - 2 * y, 1e-4f);
    EXPECT_EQ(w.world.RaycastAny({-2, 10}, {0, -1}, 10 - y + 0.01f), true);
    EXPECT_EQ(w.world.RaycastAny({-2, 10}, {0, -1}, 10 - y - 0.01f), false);
  }
}

// A body below another follows it at the next cast, whether the game set the upper body's pose or the
// step moved it: only a body with nothing else below it may skip that.
TEST(PhysicsSync, ABodyBelowAMovedBodyIsWhereItsTransformIsAtTheNextCast) {
  for (const bool byStep : {false, true}) {
    SCOPED_TRACE(byStep ? "moved by the step" : "set by the game");
    PhysicsScene w;
    GameObject& carrier = w.Box("carrier", {0, 20}, byStep ? BodyType::Dynamic : BodyType::Kinematic);
    GameObject& rider = w.scene.CreateObject("rider", &carrier);
    rider.transform().SetLocalPosition({3, 0, 0});
    rider.AddComponent<Rigidbody>(BodyType::Kinematic);
    rider.AddComponent<BoxCollider>().size = {1, 1};
    w.Step();
    ASSERT_TRUE(w.world.RaycastAny({3, 40}, {0, -1}));  // synced, with the rider below the ray
    if (byStep)
      w.Step(30);  // the carrier falls; the rider's transform goes with it
    else
      carrier.GetComponent<Rigidbody>()->SetPosition({10, 20});
    const Vec3 at = rider.transform().position();
    ASSERT_GT(std::fabs(at.x - 3) + std::fabs(at.y - 20), 0.5f);
    const CastHit hit = w.world.Raycast({at.x, 40}, {0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name(), "rider");
    EXPECT_NEAR(hit.distance, 40 - at.y - 0.5f, 1e-3f);
    if (!byStep) {
      EXPECT_FALSE(w.world.RaycastAny({3, 40}, {0, -1})) << "nothing left where the rider was";
    }
  }
}

// A lone body moved through its own pose is where it was set for the casts that follow, and a cast made
// between two of its moves sees the first.
TEST(PhysicsSync, ALoneBodyMovedBetweenCastsIsSeenWhereItWasSet) {
  PhysicsScene w;
  GameObject& box = w.Box("box", {0, 0}, BodyType::Kinematic);
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  w.Step();
  for (int i = 1; i <= 3; ++i) {
    rb.SetPosition({2.0f * static_cast<float>(i), 0});
    const CastHit hit = w.world.Raycast({2.0f * static_cast<float>(i), 10}, {0, -1});
    ASSERT_TRUE(hit) << i;
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_FALSE(w.world.RaycastAny({2.0f * static_cast<float>(i - 1), 10}, {0, -1})) << i;
  }
}

}  // namespace
}  // namespace hm
