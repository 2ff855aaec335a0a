// The saw on the game's own template: the order it takes its waypoints in, looped or back and forth, its
// pauses and its arrival on the first frame, the sense of its spin, standing still at game over while
// still hitting, and what it passes to the box when it hits.
#include <gtest/gtest.h>

#include <vector>

#include "player/PlayerWorld.h"
#include "core/Core.h"
#include "obstacles/Saw.h"
#include "platform/physics/CircleCollider.h"
#include "scene/ObstacleTemplates.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

constexpr Vec2 kOnFloor{0.6f, 0.26f};

struct SawWorld {
  PlayerWorld w{Staircase({-1, 0}, 12, {}), kOnFloor};
  Obstacle record = BuildSawTemplate(w.scene, GameTuning::Default());

  SawWorld() { w.SettleHeadOut(); }
  /// A copy of the template on `points`, as the generator makes one, with a known speed and pause.
  Saw& Place(std::vector<Vec3> points, float speed = 2, float pause = 0.25f) {
    GameObject& copy = w.scene.Instantiate(record.obj[0]->gameObject(), points.front());
    Saw& saw = *copy.GetComponent<Saw>();
    saw.SetWayPoints(std::move(points));
    saw.speed = {speed, speed};
    saw.stopDelay = {pause, pause};
    return saw;
  }
};

// Up in the air, well away from the box.
const std::vector<Vec3> kTriangle{{3, 3, 0}, {4, 3, 0}, {4, 4, 0}};

// The waypoints it heads for, one entry per change of target.
std::vector<int> TargetOrder(SawWorld& s, Saw& saw, int changes) {
  std::vector<int> order;
  for (int i = 0; i < 3000 && static_cast<int>(order.size()) < changes; ++i) {
    s.w.Frame(false);
    if (order.empty() || order.back() != saw.currentWaypoint()) order.push_back(saw.currentWaypoint());
  }
  return order;
}

TEST(Saw, TakesItsWaypointsInLoopOrderOrBackAndForth) {
  struct Case {
    bool loop;
    std::vector<int> order;
  } cases[] = {{true, {1, 2, 0, 1, 2, 0, 1}}, {false, {1, 2, 1, 0, 1, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    SawWorld s;
    Saw& saw = s.Place(kTriangle);
    saw.Loop = c.loop;
    EXPECT_EQ(TargetOrder(s, saw, static_cast<int>(c.order.size())), c.order);
  }
}

// Back and forth, an end is held a frame longer: the flag turns on the arrival frame, the target on the
// next, and the pause starts again on that second frame.
TEST(Saw, BackAndForthHoldsEachEndOneFrameMore) {
  SawWorld s;
  Saw& saw = s.Place(kTriangle);
  saw.Loop = false;
  ASSERT_TRUE(s.w.Until([&] { return saw.turningBack(); }, 2000));
  EXPECT_EQ(saw.currentWaypoint(), 2) << "the flag flips first, the index stays";
  EXPECT_EQ(saw.transform().position(), kTriangle[2]);
  const float firstArrival = Core::unscaledTime();
  s.w.Frame(false);
  EXPECT_EQ(saw.currentWaypoint(), 1);
  const float pauseStart = Core::unscaledTime();
  EXPECT_GT(pauseStart, firstArrival);
  // It leaves the end a full pause after the second frame, not the first.
  ASSERT_TRUE(s.w.Until([&] { return !(saw.transform().position() == kTriangle[2]); }, 200));
  EXPECT_GT(Core::unscaledTime() - pauseStart, saw.delay);
  EXPECT_LT(Core::unscaledTime() - pauseStart, saw.delay + 2 * PlayerWorld::kFrame);
  // And at the start end the same, the other way.
  ASSERT_TRUE(s.w.Until([&] { return !saw.turningBack(); }, 2000));
  EXPECT_EQ(saw.currentWaypoint(), 0);
  s.w.Frame(false);
  EXPECT_EQ(saw.currentWaypoint(), 1);
}

// Standing on its first waypoint, it arrives on its first frame: a pause, then on to the next one.
TEST(Saw, ArrivesOnItsFirstFrameAndPausesAtEveryWaypoint) {
  SawWorld s;
  Saw& saw = s.Place(kTriangle, 2, 0.5f);
  s.w.Frame(false);
  EXPECT_EQ(saw.transform().position(), kTriangle[0]);
  EXPECT_EQ(saw.currentWaypoint(), 1) << "arrived at once, heading for the next";
  const float arrived = Core::unscaledTime();
  ASSERT_TRUE(s.w.Until([&] { return !(saw.transform().position() == kTriangle[0]); }, 200));
  const float left = Core::unscaledTime();
  EXPECT_GT(left - arrived, 0.5f);
  EXPECT_LT(left - arrived, 0.5f + 2 * PlayerWorld::kFrame);
  // At 2 units/s the leg of 1 takes half a second, then it pauses again for as long.
  ASSERT_TRUE(s.w.Until([&] { return saw.currentWaypoint() == 2; }, 200));
  EXPECT_NEAR(Core::unscaledTime() - left, 0.5f, 2 * PlayerWorld::kFrame);
  EXPECT_EQ(saw.transform().position(), kTriangle[1]);
  const float second = Core::unscaledTime();
  ASSERT_TRUE(s.w.Until([&] { return !(saw.transform().position() == kTriangle[1]); }, 200));
  EXPECT_NEAR(Core::unscaledTime() - second, 0.5f, 2 * PlayerWorld::kFrame);
  EXPECT_EQ(saw.curSpeed, 2);
  EXPECT_EQ(saw.delay, 0.5f);
}

// A saw moving right turns clockwise (its rotation falls), like a wheel; a vertical leg takes its sense
// from the height. Until it first moves it does not turn at all.
TEST(Saw, SpinsTheWayItTravels) {
  struct Case {
    Vec3 to;
    float sense;  // +1: clockwise
  } cases[] = {{{4, 3, 0}, 1}, {{2, 3, 0}, -1}, {{3, 4, 0}, 1}, {{3, 2, 0}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.x * 10 + c.to.y);
    SawWorld s;
    Saw& saw = s.Place({{3, 3, 0}, c.to}, 0.5f, 0.3f);
    s.w.Frames(10, false);  // the first pause
    EXPECT_EQ(saw.transform().rotation(), 0) << "no spin before it first moves";
    ASSERT_TRUE(s.w.Until([&] { return !(saw.transform().position() == Vec3{3, 3, 0}); }, 60));
    s.w.Frame(false);
    const float before = saw.transform().rotation();
    s.w.Frame(false);
    EXPECT_EQ(saw.spinDirection(), c.sense);
    EXPECT_NEAR(Mathf::DeltaAngle(before, saw.transform().rotation()), -saw.spinSpeed * c.sense, 1e-3f)
        << "the full spin at once, per frame";
  }
}

// Spin is per game tick: a display drawing more frames a second turns it no faster, nor moves it.
TEST(Saw, FasterFramesTurnItNoFasterAndMoveItNoFaster) {
  float turned[2], travelled[2];
  const float frames[] = {1.0f / 30, 1.0f / 60};
  for (int i = 0; i < 2; ++i) {
    SawWorld s;
    Saw& saw = s.Place({{3, 3, 0}, {8, 3, 0}}, 1, 0.1f);
    s.w.Frame(false, frames[i]);
    ASSERT_TRUE(s.w.Until([&] { return !(saw.transform().position() == Vec3{3, 3, 0}); }, 60));
    const Vec3 from = saw.transform().position();
    float spin = 0;
    for (int f = 0; f < static_cast<int>(0.5f / frames[i] + 0.5f); ++f) {
      const float r = saw.transform().rotation();
      s.w.Frame(false, frames[i]);
      spin += Mathf::DeltaAngle(r, saw.transform().rotation());
    }
    turned[i] = spin;
    travelled[i] = Distance(from, saw.transform().position());
  }
  EXPECT_NEAR(turned[1], turned[0], 1e-2f);
  EXPECT_NEAR(travelled[1], travelled[0], 1e-3f);
}

// At game over it stands where it is and its spin fades out; a contact that begins still hits the box.
TEST(Saw, StopsAtGameOverButStillHits) {
  SawWorld s;
  Saw& saw = s.Place({{3, 0.4f, 0}, {9, 0.4f, 0}}, 1, 0.1f);
  ASSERT_TRUE(s.w.Until([&] { return saw.transform().position().x > 3.5f; }, 120));
  s.w.gm->gameOver = true;
  const Vec3 stopped = saw.transform().position();
  float spin = saw.currentSpin();
  EXPECT_EQ(spin, saw.spinSpeed);
  for (int i = 0; i < 90; ++i) {
    s.w.Frame(false);
    EXPECT_EQ(saw.transform().position(), stopped);
    EXPECT_LT(saw.currentSpin(), spin);
    spin = saw.currentSpin();
  }
  EXPECT_LT(spin, 0.05f * saw.spinSpeed) << "eased out";
  ASSERT_EQ(s.w.player->hitTimes(), 0);
  s.w.player->Respawn({stopped.x - 0.3f, 0.26f, 0}, false);  // the box now touches the blade
  ASSERT_TRUE(s.w.Until([&] { return s.w.player->hitTimes() > 0; }, 5));
  EXPECT_FALSE(s.w.kinematic()) << "knocked";
}

// The hit: from the contact point, power 3, the first obstacle sound, no torque of its own. The same
// whether the blade is a sensor (the game's: it reports no contact points, so the box is met where the
// rim faces it) or solid.
TEST(Saw, HitsTheBoxAwayFromTheContactAtPowerThree) {
  for (bool sensor : {true, false}) {
    SCOPED_TRACE(sensor);
    SawWorld s;
    AudioClip clips[4];
    for (AudioClip& c : clips) c.samples.assign(4410, 1000), c.length = 0.1f;  // something to hear
    for (int i = 0; i < 4; ++i) s.w.player->obstacleSFX[static_cast<size_t>(i)].clip = &clips[i];
    // Along the floor from the right, through the box.
    Saw& saw = s.Place({{2.5f, 0.2f, 0}, {-1, 0.2f, 0}}, 1, 0.1f);
    CircleCollider& blade = *saw.gameObject().GetComponent<CircleCollider>();
    EXPECT_TRUE(blade.isTrigger()) << "the game's blade is a sensor";
    blade.SetTrigger(sensor);
    Vec2 sawAt{};
    ASSERT_TRUE(s.w.Until(
        [&] {
          sawAt = saw.transform().position().xy();
          return s.w.player->hitTimes() > 0;
        },
        240));
    EXPECT_EQ(s.w.player->hitTimes(), 1);
    const Vec2 v = s.w.body->velocity();
    EXPECT_NEAR(v.Length(), 3, 1e-4f) << "power 3, along the unit direction away from the contact";
    EXPECT_LT(v.x, 0) << "away from a blade coming from the right";
    if (sensor) {
      const Vec2 away = (s.w.pos() - sawAt).Normalized();
      EXPECT_GT(Dot(v / 3, away), 0.999f) << "straight away from the blade's centre";
    }
    EXPECT_EQ(s.w.channels[5]->clip, &clips[0]);
    EXPECT_GE(s.w.channels[5]->playCount(), 1) << "and started";
    const double fixed = s.w.fixedTime();
    ASSERT_TRUE(s.w.Until([&] { return s.w.StepsOf(fixed) > 0; }, 5));
    // The smallest torque an obstacle passes (0.25) would turn it by about 20 degrees/s in that step.
    EXPECT_NEAR(s.w.body->angularVelocity(), 0, 1) << "no torque of its own";
  }
}

// A knocked box that comes down beside a resting blade, in a pit too narrow for it, cannot lean on the
// blade: it falls through to the stairs and is hit once. (Leaning on a solid one, it was hit again at
// every rock, and a wedged box could be knocked for ever.)
TEST(Saw, AKnockedBoxInAPitBesideTheBladeIsHitOnce) {
  SawWorld s;
  s.Place({{3, 0, 0}, {3, -1, 0}}, 1, 60);  // resting on the floor line for a minute
  s.w.AddEdge({{3.6f, 0}, {3.6f, 0.5f}, {4.4f, 0.5f}});  // a riser up just past it
  s.w.Frames(5, false);
  s.w.player->Respawn({3.3f, 0.9f, 0}, false);
  s.w.box->transform().SetRotation(30);
  s.w.Frame(false);
  s.w.player->Hit(nullptr, s.w.pos(), 0, 0, 0);  // falling, the engine's
  int hits = 0;
  for (int i = 0; i < 600; ++i) {
    const int before = s.w.player->hitTimes();
    s.w.Frame(false);
    if (s.w.player->hitTimes() > before) ++hits;
  }
  EXPECT_EQ(hits, 1);
}

// Two saws never share a path: each copy owns the one it was given.
TEST(Saw, EachCopyOwnsItsPath) {
  SawWorld s;
  std::vector<Vec3> path{{3, 3, 0}, {4, 3, 0}};
  Saw& a = s.Place(path);
  path[1] = {5, 5, 0};
  Saw& b = s.Place(path);
  EXPECT_EQ(a.waypoints[1], (Vec3{4, 3, 0}));
  EXPECT_EQ(b.waypoints[1], (Vec3{5, 5, 0}));
}

// A saw rides the staircase line and passes other obstacles; it takes every contact for a hit, so it
// must meet nothing but the box.
TEST(Saw, MeetsNothingButTheBox) {
  SawWorld s;
  GameObject& crate = s.w.scene.CreateObject("Crate");
  crate.SetLayer(SceneLayers::Obstacle);
  crate.transform().SetPosition({5, 0.1f, 0});
  crate.AddComponent<BoxCollider>().size = {0.2f, 0.2f};
  s.Place({{3, 0, 0}, {7, 0, 0}}, 2, 0.1f);  // along the floor, through the crate, away from the box
  s.w.Wait(4);
  EXPECT_EQ(s.w.player->hitTimes(), 0);
  EXPECT_TRUE(s.w.player->canControl);
}

// A copy that was never given a path (not one the generator makes) stands where it was made.
TEST(Saw, ACopyWithNoPathStandsStill) {
  SawWorld s;
  GameObject& copy = s.w.scene.Instantiate(s.record.obj[0]->gameObject(), {3, 3, 0});
  s.w.Frames(10, false);
  EXPECT_FALSE(copy.GetComponent<Saw>()->enabled());
  EXPECT_EQ(copy.transform().position(), (Vec3{3, 3, 0}));
}

}  // namespace
}  // namespace hm
