// A knocked box belongs to the engine: it falls, slides and rests as the physics world moves it, comes to
// rest to be judged by the rest check whether or not its own cast calls it grounded, and a side bump
// pushes it away from the wall whichever side the wall is on.
#include <gtest/gtest.h>

#include <vector>

#include "PlayerWorld.h"
#include "platform/Random.h"
#include "platform/Tags.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

constexpr Vec2 kOnFloor{0.6f, 0.26f};

TEST(PlayerKnock, AKnockedBoxFallsAsTheEngineAloneMovesIt) {
  PlayerWorld w(Staircase({-1, 0}, 12, {}), kOnFloor);
  w.SettleHeadOut();
  w.player->Respawn({2, 6, 0}, false);
  w.Frame(false);
  // A knock with no speed and no spin: the engine takes the body over, at rest, high above the floor.
  w.player->Hit(nullptr, w.pos(), 0, 0, 0);
  ASSERT_FALSE(w.kinematic());
  const float y0 = w.pos().y;
  const double fixedBefore = w.fixedTime();
  w.Frames(24, false);
  ASSERT_GT(w.pos().y, 0.5f) << "still in the air";
  // The engine's own integration (velocity first, then position): n steps fall g dt^2 n (n + 1) / 2.
  const double n = w.StepsOf(fixedBefore), dt = w.tuning.step;
  const double fall = w.tuning.gravity * dt * dt * n * (n + 1) / 2;
  EXPECT_NEAR(y0 - w.pos().y, fall, 0.01 * fall) << "moved once per step, by the engine";
}

// A floor the box lands on but never calls ground: its cast leaves `grounded` false on an "obstacle" top,
// as on a slanted contact.
TEST(PlayerKnock, AKnockedBoxAtRestIsJudgedWhetherOrNotItsCastCallsItGrounded) {
  struct Case {
    float tilt;  // the box's rotation when knocked, just above the floor
    bool upright;
  } cases[] = {{20, true}, {75, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tilt);
    PlayerWorld w(Staircase({-1, -3}, 12, {}), kOnFloor);
    EdgeCollider& floor = w.AddEdge({{-1, 0}, {11, 0}});
    floor.gameObject().SetTag(Tags::Id("obstacle"));
    w.player->Respawn({2, 0.27f, 0}, false);
    w.box->transform().SetRotation(c.tilt);
    w.Frame(false);
    w.player->Hit(nullptr, w.pos(), 0, 0, 0);
    ASSERT_FALSE(w.player->canControl);
    w.Wait(3);
    EXPECT_FALSE(w.player->Grounded()) << "the fixture's point: the box is never grounded here";
    if (c.upright) {
      EXPECT_TRUE(w.player->canControl) << "at rest upright: control comes back";
      EXPECT_FALSE(w.gm->gameOver);
    } else {
      EXPECT_TRUE(w.player->dead) << "at rest on its side: dead";
      EXPECT_TRUE(w.gm->gameOver);
      EXPECT_FALSE(Log::Contains("Stucked")) << "by the rest check, not the 5 s stuck check";
    }
  }
}

TEST(PlayerKnock, AKnockedBoxThatCreepsTiltedAndNeverRestsIsStuckWhetherOrNotItsCastCallsItGrounded) {
  // A box wedged across corners creeps and never quite rests. Here: tilted and kept so, sliding slowly
  // down a gentle "obstacle" slope (never ground for its cast), held back by damping.
  PlayerWorld w(Staircase({-1, -3}, 12, {}), kOnFloor);
  EdgeCollider& slope = w.AddEdge({{-1, 1.0f}, {11, 0}}, 0);
  slope.gameObject().SetTag(Tags::Id("obstacle"));
  w.body->freezeRotation = true;
  w.body->linearDamping = 40;
  w.player->Respawn({2, 1.2f, 0}, false);
  w.box->transform().SetRotation(30);
  w.Frame(false);
  w.player->Hit(nullptr, w.pos(), 0, 0, 0);
  w.Wait(1);
  const float x = w.pos().x;
  w.Wait(3.5f);
  ASSERT_GT(w.pos().x, x + 0.01f) << "it creeps";
  EXPECT_FALSE(w.player->Grounded());
  EXPECT_FALSE(w.gm->gameOver);
  w.Wait(1.5f);
  EXPECT_TRUE(w.gm->gameOver) << "tilted and slow for 5 s";
  EXPECT_TRUE(Log::Contains("Stucked"));
}

TEST(PlayerBumps, ASideBumpPushesTheBoxAwayFromTheWallOnEitherSide) {
  // Wall on the right: a riser too high to clear, just ahead. Wall on the left: a slope rising to the
  // right over the box's top-left corner, met while rising (a side and a ceiling contact at once).
  struct Case {
    const char* name;
    bool wallOnRight;
  } cases[] = {{"riser ahead", true}, {"overhang behind", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      PlayerWorld w(c.wallOnRight ? Staircase({-1, 0}, 2, {{1.4f, 6}}) : Staircase({-1, 0}, 12, {}), kOnFloor);
      if (!c.wallOnRight) w.AddEdge({{0.2f, 0.55f}, {0.6f, 1.1f}});
      w.SettleHeadOut();
      Random::Seed(seed);
      ASSERT_TRUE(w.Until([&] { return !w.player->canControl; }, 60, true)) << "seed " << seed;
      const float vx = w.body->velocity().x;
      if (c.wallOnRight) {
        EXPECT_LT(vx, 0) << "seed " << seed;
      } else {
        EXPECT_GT(vx, 0) << "seed " << seed;
      }
    }
  }
}

// Knocked onto a crack whose far side is a little higher, the box comes to rest tilted a few degrees,
// one corner on each side. Set upright about its centre for control to come back, its right corner would
// sink into the higher step; it stands on its skin there instead, as a landing leaves it.
TEST(PlayerKnock, SetUprightAcrossACrackTheBoxStandsOnTheHigherStepNotInIt) {
  constexpr float kStep = 0.025f;  // the far side's rise: at rest the box tilts about 3 degrees
  for (float x0 : {2.0f, 1000.0f}) {
    SCOPED_TRACE(::testing::Message() << "crack at x " << x0);
    PlayerWorld w({{x0 - 3, 0}, {x0, 0}, {x0, -0.4f}, {x0 + 0.26f, -0.4f}, {x0 + 0.26f, kStep}, {x0 + 3, kStep}},
                  {x0 - 1, 0.26f});
    w.SettleHeadOut();
    w.player->Respawn({x0 + 0.1f, 0.32f, 0}, false);
    w.box->transform().SetRotation(4);
    w.Frame(false);
    w.player->Hit(nullptr, w.pos(), 0, 0, 0);
    ASSERT_FALSE(w.player->canControl);
    ASSERT_TRUE(w.Until([&] { return w.player->canControl; }, 300)) << "at rest nearly upright: control is back";
    const float bottom = w.pos().y - 0.25f;
    const float right = w.pos().x + 0.25f;
    ASSERT_GT(right, x0 + 0.26f) << "the box still reaches over the higher step";
    EXPECT_NEAR(bottom, kStep + 0.01f, 0.001f) << "on its skin on the higher step";
    w.Wait(0.5f);
    EXPECT_NEAR(w.pos().y - 0.25f, kStep + 0.01f, 0.001f) << "and it stays there";
  }
}

}  // namespace
}  // namespace hm
