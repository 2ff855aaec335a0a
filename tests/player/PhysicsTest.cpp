#include "player/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../platform/physics/PhysicsTestSupport.h"

namespace hm {
namespace {

using test::PhysicsScene;

// A body that asks for a fixed horizontal speed and opens its state to the test.
class TestBody : public Behaviour<TestBody, Physics> {
 public:
  float wantX = 0;
  using Physics::contactFilter;
  using Physics::currentNormal;
  using Physics::disable;
  using Physics::distance;
  using Physics::grounded;
  using Physics::groundNormal;
  using Physics::hitPoint;
  using Physics::hitTag;
  using Physics::velocity;

 protected:
  void ComputeVelocity() override { targetVelocity = {wantX, 123}; }  // y is never used
};

struct BodyWorld : PhysicsScene {
  GameObject* box = nullptr;
  TestBody* body = nullptr;
  enum class Floor { Block, Tread };
  /// The floor's top runs 40 wide at floorY: a static block, or a tread like the staircase's edges.
  explicit BodyWorld(Vec2 start, float floorY = 0, float floorX = 0, Floor kind = Floor::Block) {
    GameObject* floor;
    if (kind == Floor::Block) {
      floor = &Box("floor", {floorX, floorY - 0.5f}, BodyType::Static, {40, 1});
    } else {
      floor = &scene.CreateObject("floor");
      const Vec2 ends[] = {{floorX - 20, floorY}, {floorX + 20, floorY}};
      floor->AddComponent<EdgeCollider>().SetPoints(ends);
    }
    floor->SetTag(Tags::Id("floor"));
    box = &Box("box", start, BodyType::Kinematic);
    body = &box->AddComponent<TestBody>();
  }
  Vec2 pos() const { return box->transform().position().xy(); }
};

TEST(PhysicsBody4, NeverTouchedGroundMeansNoSidewaysMotion) {
  BodyWorld w({0, 5});
  w.body->wantX = 5;
  w.Step(20);
  EXPECT_EQ(w.pos().x, 0);
  EXPECT_NEAR(w.pos().y, 5 - 0.02f * 0.2f * 210, 1e-3f) << "free fall, step by step";
  EXPECT_FALSE(w.body->grounded);
  EXPECT_EQ(w.body->groundNormal, (Vec2{0, 0}));
}

TEST(PhysicsBody4, LandsAndWalksAFlatFloorAtExactlyTheTargetSpeed) {
  BodyWorld w({0, 1.5f});
  w.body->wantX = 0;
  w.Step(60);
  ASSERT_TRUE(w.body->grounded);
  EXPECT_EQ(w.body->groundNormal, (Vec2{0, 1}));
  EXPECT_NEAR(w.pos().y, 0.5f + 0.01f, 1e-4f) << "rests a shell radius above the floor";
  EXPECT_EQ(w.body->velocity.y, 0) << "the fall was projected away";

  w.body->wantX = 5;
  w.Step();  // the frame's Update sets targetVelocity after this frame's steps
  float x0 = w.pos().x;
  w.Step(10);
  EXPECT_NEAR(w.pos().x - x0, 5 * 0.02f * 10, 1e-4f);
  EXPECT_TRUE(w.body->grounded);
  EXPECT_EQ(w.body->hitTag, Tags::Id("floor"));
}

// A cast that misses the floor lets the box step into it: far from the origin, or on a floor whose ends
// lie far out (these are 40 wide).
TEST(PhysicsBody4, ADroppedBoxLandsOnTheFloorAtEveryCoordinateARunReaches) {
  using Floor = BodyWorld::Floor;
  const struct {
    float x;
    Floor kind;
  } rows[] = {{0, Floor::Block},  {16, Floor::Block},   {100, Floor::Block},  {1000, Floor::Block},
              {10000, Floor::Block}, {100, Floor::Tread}, {1000, Floor::Tread}, {10000, Floor::Tread}};
  constexpr int kTrials = 200;
  for (const auto& r : rows) {
    const float x0 = r.x;
    SCOPED_TRACE(testing::Message() << "x " << x0 << (r.kind == Floor::Block ? ", block" : ", tread"));
    const float floorY = 0.45f * x0;  // about as high as the stairs are there
    BodyWorld w({x0, floorY + 10.5f}, floorY, x0, r.kind);
    w.Step();
    int through = 0, off = 0;
    for (int k = 0; k < kTrials; ++k) {
      const float x = x0 + 0.0173f * static_cast<float>(k);
      const float drop = 10 + 0.00731f * static_cast<float>(k);
      w.box->transform().SetPosition({x, floorY + 0.5f + drop, 0});
      w.body->velocity = {};
      w.Step(90);  // 1.4 s falls 10, and some time to settle
      const float rest = w.pos().y - (floorY + 0.5f);
      const float spacing = test::FloatSpacing(w.pos().y);  // a centre that high up is rounded to this
      if (rest < 0)
        ++through;
      else if (std::fabs(rest - 0.01f) > 1e-4f + 2 * spacing || !w.body->grounded)
        ++off;
    }
    EXPECT_EQ(through, 0) << "of " << kTrials << " drops went into or through the floor";
    EXPECT_EQ(off, 0) << "of " << kTrials << " drops did not come to rest a shell radius above it";
  }
}

TEST(PhysicsBody4, GroundNeedsANormalStrictlyAboveTheThreshold) {
  for (float threshold : {1.0f, 0.999f}) {
    SCOPED_TRACE(threshold);
    BodyWorld w({0, 0.6f});
    w.body->minGroundNormalY = threshold;  // the floor's normal y is exactly 1
    w.Step(30);
    EXPECT_EQ(w.body->grounded, threshold < 1);
    EXPECT_EQ(w.body->groundNormal, threshold < 1 ? (Vec2{0, 1}) : (Vec2{0, 0}));
    EXPECT_NEAR(w.pos().y, 0.51f, 1e-4f) << "either way the floor stops the fall";
  }
}

TEST(PhysicsBody4, AnObstacleTopStopsTheFallWithoutGrounding) {
  BodyWorld w({0, 3});
  GameObject& dog = w.Box("dog", {0, 1}, BodyType::Static);
  dog.SetTag(Tags::Id("obstacle"));
  w.Step(60);
  EXPECT_NEAR(w.pos().y, 2.01f, 1e-4f);
  EXPECT_EQ(w.body->velocity.y, 0);
  EXPECT_FALSE(w.body->grounded);
  EXPECT_EQ(w.body->groundNormal, (Vec2{0, 1})) << "its normal is still recorded";
  EXPECT_EQ(w.body->hitTag, Tags::Id("obstacle"));
}

// Ground is the nearest surface the box comes to rest on, wherever the cast lists an obstacle's top
// beside it: a base a few millimetres below the floor (one a fist sets into a riser, under the next
// tread) never takes the ground away, neither at rest (within the resting cast's reach) nor in the step of
// a fast landing that reaches both; one level with the floor within a hair leaves the box on the floor;
// one clearly above it is what the box stands on, and never ground.
TEST(PhysicsBody4, GroundIsTheNearestSurfaceWhateverLiesAFewMillimetresBeyondIt) {
  const struct {
    float below;  // the obstacle's top under the floor's (negative: above it)
    float dropFrom;  // the box's bottom above the floor at the start
    bool grounded;
  } rows[] = {
      {0, 0.1f, true},          {0.00005f, 0.1f, true},  {0.0005f, 0.1f, true},   {0.003f, 0.1f, true},
      {0.0057f, 2, true},       {0.02f, 4, true},        {-0.0005f, 0.1f, true},  {-0.005f, 0.1f, false},
      {-0.005f, 2, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "below " << r.below << ", from " << r.dropFrom);
    BodyWorld w({0, 0.5f + r.dropFrom});
    GameObject& base = w.Box("base", {0.3f, -0.5f - r.below}, BodyType::Static);
    base.SetTag(Tags::Id("obstacle"));
    int landedAt = -1;
    for (int i = 0; i < 120 && landedAt < 0; ++i) {
      w.Step();
      if (w.body->velocity.y == 0) landedAt = i;
    }
    ASSERT_GE(landedAt, 0) << "never came to rest";
    const float top = std::max(0.0f, -r.below);
    EXPECT_NEAR(w.pos().y, top + 0.51f, 1e-4f);
    EXPECT_EQ(w.body->grounded, r.grounded) << "in the landing step";
    int wrong = 0;
    for (int i = 0; i < 30; ++i) {
      w.Step();
      wrong += w.body->grounded != r.grounded;
    }
    EXPECT_EQ(wrong, 0) << "of 30 steps at rest";
    EXPECT_EQ(w.body->groundNormal, (Vec2{0, 1}));
  }
}

TEST(PhysicsBody4, AZeroMoveCastsNothingAndKeepsTheLastContact) {
  BodyWorld w({0, 0.6f});
  w.Step(30);
  ASSERT_TRUE(w.body->grounded);
  const Vec2 point = w.body->hitPoint;
  w.body->gravityModifier = 0;
  w.body->velocity = {};
  w.body->currentNormal = {0.25f, 0.5f};  // marks: a cast would overwrite them
  w.body->hitTag = Tags::Id("marker");
  w.Step(3);
  EXPECT_EQ(w.body->currentNormal, (Vec2{0.25f, 0.5f}));
  EXPECT_EQ(w.body->hitTag, Tags::Id("marker"));
  EXPECT_EQ(w.body->distance, 0);
  EXPECT_FALSE(w.body->grounded) << "nothing cast, nothing found";
  EXPECT_EQ(w.body->hitPoint, point);
  EXPECT_NEAR(w.pos().y, 0.51f, 1e-5f);
}

TEST(PhysicsBody4, DisableKeepsTheBodyStillButTheCastsRunning) {
  BodyWorld w({0, 0.505f});  // the floor lies within every step's cast
  w.body->disable = true;
  w.Step(5);
  EXPECT_EQ(w.pos(), (Vec2{0, 0.505f}));
  EXPECT_TRUE(w.body->grounded);
  EXPECT_EQ(w.body->groundNormal, (Vec2{0, 1}));
  EXPECT_EQ(w.body->velocity.y, 0);
  EXPECT_NEAR(w.body->distance, 0.005f - 0.01f, 1e-4f) << "what the move would have been";
}

TEST(PhysicsBody4, StartingInContactBacksOffByTheShellRadius) {
  BodyWorld w({0, 0.5f});  // exactly on the floor
  w.scene.Load();
  w.scene.clock().fixedDeltaTime = 0.02f;
  w.Step();
  EXPECT_NEAR(w.body->distance, -0.01f, 1e-6f);
  EXPECT_NEAR(w.pos().y, 0.5f + 0.01f, 1e-5f);
  EXPECT_TRUE(w.body->grounded);
}

TEST(PhysicsBody4, ATransformMovedFromOutsideIsWhereTheNextStepStarts) {
  BodyWorld w({0, 0.6f});
  w.Step(30);
  ASSERT_TRUE(w.body->grounded);
  w.box->transform().SetPosition({5, 0.51f, 0});  // a respawn
  w.Step(5);
  EXPECT_NEAR(w.pos().x, 5, 1e-5f);
  EXPECT_NEAR(w.pos().y, 0.51f, 1e-4f);
}

TEST(PhysicsBody4, FilterTakesTheLayerMaskOfTheObjectsLayerOnTheFirstFrame) {
  BodyWorld w({0, 3});
  w.world.SetLayerCollision(8, 9, false);
  w.box->SetLayer(8);
  w.Step();
  EXPECT_FALSE(w.body->contactFilter.useTriggers);
  EXPECT_TRUE(w.body->contactFilter.useLayerMask);
  EXPECT_EQ(w.body->contactFilter.layerMask, ~(1u << 9));
  w.world.SetLayerCollision(8, 10, false);
  w.Step();
  EXPECT_EQ(w.body->contactFilter.layerMask, ~(1u << 9)) << "not recomputed later";
}

// Hops whenever it stands and notes every collision that begins, as the landing handler sees them.
class Hopper : public Behaviour<Hopper, Physics> {
 public:
  float jump = 4.2f;
  std::vector<Vec2> landingNormals;
  std::vector<float> landingHeights;
  std::vector<float> sideNormalsX;
  using Physics::currentNormal;
  using Physics::grounded;
  void OnCollisionEnter(const Collision& c) override {
    if (c.contactCount() > 0) landingNormals.push_back(c.GetContact(0).normal);
    landingHeights.push_back(transform().position().y);
  }
  void FixedUpdate() override {
    Physics::FixedUpdate();
    if (currentNormal.x != 0) sideNormalsX.push_back(currentNormal.x);
  }

 protected:
  void ComputeVelocity() override {
    targetVelocity.x = grounded ? 0 : 3;
    if (grounded) velocity.y = jump;
  }
};

TEST(PhysicsBody4, HopsOntoTreadsFromAboveAndBumpsRisersFromTheSide) {
  PhysicsScene w;
  // Each hop rises 0.88 and carries the box 2.09 to the right: one tread of 2 per hop, clear of the riser.
  w.Stairs(8, 0.5f, 2);
  GameObject& box = w.Box("box", {-1.5f, 0.6f}, BodyType::Kinematic, {0.8f, 0.8f});
  Hopper& h = box.AddComponent<Hopper>();
  w.Step(200);
  // Every landing began a collision with a flat normal while the body was kinematic.
  ASSERT_GE(h.landingNormals.size(), 5u);
  for (Vec2 n : h.landingNormals) {
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 1);
  }
  for (size_t i = 0; i < h.landingHeights.size(); ++i)
    EXPECT_NEAR(h.landingHeights[i], 0.41f + 0.5f * static_cast<float>(i), 1e-4f)
        << "landing " << i << ": one stair up each time, a shell radius above the tread";
  EXPECT_TRUE(h.sideNormalsX.empty()) << "a good hop clears the risers";

  // Too weak a hop: the box walks into the next riser and the cast reports its side.
  h.jump = 2;
  w.Step(200);
  ASSERT_FALSE(h.sideNormalsX.empty());
  EXPECT_EQ(h.sideNormalsX.front(), -1);
}

}  // namespace
}  // namespace hm
