// Where bodies are drawn between physics steps: frames come at the display's rate, steps every 0.02 s.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PhysicsTestSupport.h"
#include "platform/Math.h"

namespace hm {
namespace {

using test::PhysicsScene;

/// Moves a kinematic body in its own physics step, as the box's cast-and-move does, and notes the pose
/// the step starts from and ends at.
class StepMover : public Behaviour<StepMover> {
 public:
  Vec2 velocity{2.2f, 1.0f};
  float degreesPerStep = 3;
  Vec3 stepFrom{}, stepTo{};
  int steps = 0;
  void FixedUpdate() override {
    Rigidbody& rb = *gameObject().GetComponent<Rigidbody>();
    stepFrom = transform().position();
    rb.SetPosition(rb.position() + velocity * Time());
    rb.SetRotation(rb.rotation() + degreesPerStep);
    stepTo = transform().position();
    ++steps;
  }
  static float Time() { return Scene::Current().clock().fixedDeltaTime; }
};

/// Notes the poses a dynamic body started its last two steps at.
class StepWatcher : public Behaviour<StepWatcher> {
 public:
  Vec3 stepBefore{}, stepFrom{};
  int steps = 0;
  void FixedUpdate() override {
    stepBefore = steps++ ? stepFrom : transform().position();
    stepFrom = transform().position();
  }
};

Vec2 Rotated(Vec2 v, float degrees) {
  const float r = degrees * Mathf::Deg2Rad;
  return {v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r)};
}

bool Between(float v, float a, float b) {
  const float eps = 1e-5f * (1 + std::fabs(a) + std::fabs(b));
  return v >= std::min(a, b) - eps && v <= std::max(a, b) + eps;
}

class DrawnPoseAtRate : public ::testing::TestWithParam<int> {};

// Calls `look` whenever a frame is drawn, with every object where that frame draws it.
struct DrawnLook : SceneSystem {
  std::function<void()> look;
  void Render() override { look(); }
};

TEST_P(DrawnPoseAtRate, MovingBodiesAdvanceEveryFrameBetweenTheirLastTwoStepsWhileTheirPosesStay) {
  const float frame = 1.0f / static_cast<float>(GetParam());
  PhysicsScene w;
  GameObject& kin = w.Box("kinematic", {0, 0}, BodyType::Kinematic);
  StepMover& mover = kin.AddComponent<StepMover>();
  GameObject& child = w.scene.CreateObject("lid", &kin);
  child.transform().SetLocalPosition({0.5f, 0.25f, 0});
  GameObject& dyn = w.Box("falling", {5, 40}, BodyType::Dynamic);
  StepWatcher& watcher = dyn.AddComponent<StepWatcher>();
  DrawnLook drawnLook;
  w.scene.AddSystem(&drawnLook);
  w.scene.Load();

  Vec3 lastKin{-1e9f, -1e9f, 0}, lastDyn{0, 1e9f, 0};
  float lastRot = -1e9f;
  int frames = 0;
  drawnLook.look = [&] {
    const Transform& k = kin.transform();
    if (mover.steps == 0) return;
    const Vec3 drawn = k.drawnPosition();
    const float rot = k.drawnRotation();
    SCOPED_TRACE(::testing::Message() << "frame " << frames << " at " << GetParam() << " Hz");
    // Never standing still while the body moves, never beyond its last step. Drawn frames between two
    // ticks may lie a step further back, between the tick before's poses.
    EXPECT_GT(drawn.x, lastKin.x);
    EXPECT_GT(drawn.y, lastKin.y);
    EXPECT_GT(rot, lastRot);
    EXPECT_TRUE(Between(drawn.x, mover.stepFrom.x - mover.velocity.x * StepMover::Time(), mover.stepTo.x)) << drawn.x;
    EXPECT_TRUE(Between(drawn.y, mover.stepFrom.y - mover.velocity.y * StepMover::Time(), mover.stepTo.y)) << drawn.y;
    // The game sees the body where the last step left it.
    EXPECT_EQ(k.position(), mover.stepTo);
    EXPECT_EQ(kin.GetComponent<Rigidbody>()->position(), mover.stepTo.xy());
    // What hangs off the body goes with it as drawn.
    const Vec3 lid = child.transform().drawnPosition();
    const Vec2 arm = Rotated({0.5f, 0.25f}, rot);
    const Vec3 expected = drawn + Vec3{arm.x, arm.y, 0};
    EXPECT_NEAR(lid.x, expected.x, 1e-4);
    EXPECT_NEAR(lid.y, expected.y, 1e-4);
    lastKin = drawn;
    lastRot = rot;

    // The engine's own motion: a box falling under gravity.
    const Vec3 d = dyn.transform().drawnPosition();
    EXPECT_LT(d.y, lastDyn.y);
    EXPECT_GE(d.y, dyn.transform().position().y - 1e-4f) << "never beyond its last step";
    EXPECT_LE(d.y, watcher.stepBefore.y + 1e-4f) << "nor further back than the step before its last";
    lastDyn = d;
  };
  for (float t = 0; t < 1.5f; t += frame, ++frames) w.scene.Tick(frame);
  w.scene.RemoveSystem(&drawnLook);
}

INSTANTIATE_TEST_SUITE_P(Displays, DrawnPoseAtRate, ::testing::Values(60, 90, 120, 144),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

TEST(DrawnPose, RotationTakesTheShortWayRound) {
  PhysicsScene w;
  GameObject& o = w.Box("spinner", {0, 0}, BodyType::Kinematic);
  w.scene.Load();
  w.Step();
  // One step from 170 to -170 degrees (wrapped, as game code may write it): 20 degrees through 180.
  o.transform().SetRotation(170);
  struct Wrap : Behaviour<Wrap> {
    void FixedUpdate() override { gameObject().GetComponent<Rigidbody>()->SetRotation(-170); }
  };
  o.AddComponent<Wrap>();
  w.scene.Tick(0.02f);  // the step
  w.scene.Tick(0.01f);  // half way to the next one
  EXPECT_NEAR(Mathf::DeltaAngle(o.transform().drawnRotation(), 180), 0, 0.01f) << o.transform().drawnRotation();
}

// A body put somewhere by game code outside a step is drawn there at once, and slides from nowhere.
struct TeleportCase {
  const char* name;
  void (*teleport)(GameObject&, Vec2);
};

void PrintTo(const TeleportCase& c, std::ostream* os) { *os << c.name; }

class DrawnPoseTeleport : public ::testing::TestWithParam<TeleportCase> {};

TEST_P(DrawnPoseTeleport, SnapsAndMovesOnFromTheNewPlace) {
  PhysicsScene w;
  GameObject& o = w.Box("box", {0, 0}, BodyType::Kinematic);
  StepMover& m = o.AddComponent<StepMover>();
  m.velocity = {2, 0};
  m.degreesPerStep = 0;
  w.scene.Load();
  const float frame = 1.0f / 144;  // several frames per step: the ones in between are the test
  for (int i = 0; i < 50; ++i) w.scene.Tick(frame);
  ASSERT_GT(o.transform().position().x, 0.5f);

  const Vec2 there{-10, 3};
  GetParam().teleport(o, there);
  // The same frame draws it there (a renderer reads after the handlers that moved it).
  EXPECT_EQ(o.transform().drawnPosition().xy(), there);
  for (int i = 0; i < 20; ++i) {
    w.scene.Tick(frame);
    const Vec3 drawn = o.transform().drawnPosition();
    SCOPED_TRACE(i);
    EXPECT_GE(drawn.x, there.x - 1e-5f);  // never back along the way it did not travel
    EXPECT_LE(drawn.x, o.transform().position().x + 1e-5f);
    EXPECT_FLOAT_EQ(drawn.y, there.y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DrawnPoseTeleport,
    ::testing::Values(
        TeleportCase{"BodyPosition", [](GameObject& o, Vec2 p) { o.GetComponent<Rigidbody>()->SetPosition(p); }},
        TeleportCase{"TransformPosition", [](GameObject& o, Vec2 p) { o.transform().SetPosition({p.x, p.y, 0}); }},
        TeleportCase{"InAFrameHandler",
                     [](GameObject& o, Vec2 p) {
                       // Between steps, as a respawn does from a frame handler: an Update of its own.
                       struct Respawn : Behaviour<Respawn> {
                         Vec2 to{};
                         bool done = false;
                         void Update() override {
                           if (!done) transform().SetPosition({to.x, to.y, 0});
                           done = true;
                         }
                       };
                       o.AddComponent<Respawn>().to = p;
                       Scene::Current().Tick(1.0f / 144);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawnPose, ABodySwitchedOffIsDrawnWhereItIs) {
  PhysicsScene w;
  GameObject& o = w.Box("box", {0, 0}, BodyType::Kinematic);
  o.AddComponent<StepMover>();
  w.scene.Load();
  for (int i = 0; i < 7; ++i) w.scene.Tick(1.0f / 120);
  ASSERT_NE(o.transform().drawnPosition(), o.transform().position());  // between steps
  o.GetComponent<Rigidbody>()->SetEnabled(false);
  EXPECT_EQ(o.transform().drawnPosition(), o.transform().position());
}

}  // namespace
}  // namespace hm
