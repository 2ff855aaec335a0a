// The box on the edges of ordinary steps: standing on a sliver of a tread, overhanging its drop, landing
// after a hop, near the origin and a thousand units out. Only a crack narrower than the box opens the
// rift, and the rift's look shows on the box's sprites.
#include <gtest/gtest.h>

#include <vector>

#include "PlayerWorld.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

constexpr float kStand = 0.26f;  // a standing box's centre above its tread (half its height, and the skin)
constexpr float kHalf = 0.25f;

enum class Ground { StepUp, StepDown, CrackRightCorner, CrackLeftCorner };

// Ground around x0: `StepUp` a tread at 0 up a 0.3 riser at x0 to a tread at 0.3 (the box stands on the
// upper tread's left end); `StepDown` the mirror (the box on the upper tread's right end); the cracks:
// treads at 0.3 on both sides of a crack 0.2 wide and 0.3 deep at [x0, x0 + 0.2].
std::vector<Vec2> GroundAt(Ground g, float x0) {
  switch (g) {
    case Ground::StepUp: return {{x0 - 3, 0}, {x0, 0}, {x0, 0.3f}, {x0 + 3, 0.3f}};
    case Ground::StepDown: return {{x0 - 3, 0.3f}, {x0, 0.3f}, {x0, 0}, {x0 + 3, 0}};
    default: return {{x0 - 3, 0.3f}, {x0, 0.3f}, {x0, 0}, {x0 + 0.2f, 0}, {x0 + 0.2f, 0.3f}, {x0 + 3, 0.3f}};
  }
}

// Where the box's centre stands: `support` of its width on the upper tread, the rest over the drop; over
// a crack, one corner spans it and the crack's far edge lies `support` inside the box's side.
float StandX(Ground g, float x0, float support) {
  switch (g) {
    case Ground::StepUp: return x0 + support - kHalf;
    case Ground::StepDown: return x0 - support + kHalf;
    case Ground::CrackRightCorner: return x0 + 0.2f + support - kHalf;
    default: return x0 - support + kHalf;
  }
}

TEST(PlayerEdges, OnlyACrackNarrowerThanTheBoxOpensTheRiftNotTheEdgeOfAnOrdinaryStep) {
  struct Case {
    const char* name;
    Ground ground;
    float support;
    bool rift;
  } cases[] = {
      {"a sliver of a step up, overhanging its drop", Ground::StepUp, 0.05f, false},
      {"a fifth of the box on a step up", Ground::StepUp, 0.1f, false},
      {"most of the box on a step up", Ground::StepUp, 0.4f, false},
      {"a sliver of a step down, overhanging its drop", Ground::StepDown, 0.05f, false},
      {"most of the box on a step down", Ground::StepDown, 0.4f, false},
      {"right corner over a crack", Ground::CrackRightCorner, 0.04f, true},
      {"left corner over a crack", Ground::CrackLeftCorner, 0.04f, true},
  };
  for (float x0 : {2.0f, 1000.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " at x " << x0);
      const Vec2 at{StandX(c.ground, x0, c.support), 0.3f + kStand};
      PlayerWorld w(GroundAt(c.ground, x0), at);
      w.SettleHeadOut();
      w.Wait(1);
      EXPECT_TRUE(w.player->Grounded());
      EXPECT_NEAR(w.pos().x, at.x, 1e-3f) << "it stood where it was put";
      EXPECT_EQ(w.player->InRift(), c.rift);
      EXPECT_EQ(w.player->shadowUnlocked(), c.rift);
    }
  }
}

// The stairs a classic run climbs, from x0: risers 0.25, treads 1.
std::vector<Vec2> Climb(float x0) {
  std::vector<Vec2> rr(8, Vec2{0.25f, 1.0f});
  return Staircase({x0 - 1, 0}, 2, rr);
}

TEST(PlayerEdges, HoppingUpOrdinaryStairsNeverEntersTheRift) {
  for (float x0 : {0.0f, 1000.0f}) {
    SCOPED_TRACE(::testing::Message() << "stairs from x " << x0);
    PlayerWorld w(Climb(x0), {x0 + 0.45f, kStand});
    w.SettleHeadOut();
    bool rift = false;
    for (int hop = 0; hop < 8 && w.score() == hop; ++hop) {
      w.Frames(10, true);  // a hop that carries the box about one tread on
      for (int i = 0; i < 120 && !(w.player->Grounded() && w.player->canControl); ++i) {
        w.Frame(false);
        rift = rift || w.player->InRift();
      }
      w.Frames(10, false);  // at rest on the new tread, where the rift would open
      rift = rift || w.player->InRift();
    }
    EXPECT_EQ(w.score(), 8) << "every hop landed on the next step";
    EXPECT_FALSE(rift);
    EXPECT_FALSE(w.player->shadowUnlocked());
    for (const Vec3& landed : w.player->positions()) {
      // Each landing stands on its tread, its bottom the body's skin (0.01) above it, not sunk into it.
      const float tread = 0.25f * static_cast<float>(static_cast<int>((landed.x - x0 + 1) / 1.0f) - 1);
      EXPECT_NEAR(landed.y - kHalf, tread + 0.01f, 0.001f) << "landed at x " << landed.x;
    }
  }
}

TEST(PlayerEdges, ABoxLandingAcrossACrackIsJudgedWhereItLandsNotAStepEarlier) {
  // The box walks in the air, 0.044 per physics step. Landing with the crack under its middle, a step
  // earlier its right corner was still over the crack: probed before that step's move, the rift would
  // open under a box that stands across the crack on both treads.
  for (float x0 : {2.0f, 1000.0f}) {
    int judged = 0;
    for (int i = 0; i < 30; ++i) {
      const float spawnX = x0 - 0.35f + 0.01f * static_cast<float>(i);
      SCOPED_TRACE(::testing::Message() << "from x " << spawnX);
      PlayerWorld w(GroundAt(Ground::CrackRightCorner, x0), {x0 - 1.5f, 0.3f + kStand});
      w.Wait(0.2f);
      w.player->Respawn({spawnX, 0.3f + kStand + 0.2f, 0}, false);
      ASSERT_TRUE(w.Until([&] { return w.player->Grounded(); }, 60));
      w.Frames(10, false);
      const float right = w.pos().x + kHalf - x0;
      // Standing with both corners on treads, the crack wholly under the box.
      if (right < 0.30f || right > 0.36f) continue;
      ++judged;
      EXPECT_FALSE(w.player->InRift()) << "right side " << right << " past the crack's near edge";
    }
    EXPECT_GE(judged, 3) << "landings in the window, at x " << x0;
  }
}

TEST(PlayerEdges, InTheRiftTheBoxIsBlackAndDrawnBehindItsStepsAndGetsItsColoursBackOnTheWayOut) {
  const float x0 = 2;
  const Vec2 at{StandX(Ground::CrackRightCorner, x0, 0.04f), 0.3f + kStand};
  PlayerWorld w(GroundAt(Ground::CrackRightCorner, x0), {x0 - 1, 0.3f + kStand});
  SpriteRenderer& body = *w.handles.boxBody;
  w.SettleHeadOut();
  const Rgba worn = body.color;
  const int order = body.sortingOrder;
  ASSERT_NE(worn, (Rgba{0, 0, 0, 1}));
  w.player->Respawn({at.x, at.y, 0}, false);
  w.Wait(0.5f);
  ASSERT_TRUE(w.player->InRift());
  EXPECT_EQ(body.color, (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(body.sortingOrder, order - 10);
  w.Tap(3);
  ASSERT_TRUE(w.Until([&] { return !w.player->InRift(); }, 30));
  EXPECT_EQ(body.color, worn);
  EXPECT_EQ(body.sortingOrder, order);
}

}  // namespace
}  // namespace hm
