// Landings: which score, the bumps into stair walls and ceilings, and the rest check that gives a
// knocked box its control back or ends the run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlayerWorld.h"

namespace hm {
namespace {

using test::PlayerTuning;
using test::PlayerWorld;
using test::Staircase;

// Three treads: x in [-1, 1] at height 0, [1, 4] at h1, [4, 7] at h2.
std::vector<Vec2> ThreeTreads(float h1, float h2) { return Staircase({-1, 0}, 2, {{h1, 3}, {h2 - h1, 3}}); }
constexpr float kTreadX[] = {0, 2.5f, 5.5f};

TEST(PlayerScoring, OnlyALandingOnANewStepFurtherRightScores) {
  struct Case {
    const char* name;
    float h1, h2;
    int from, to;  // tread indices: first landing (after a reset), second landing
    float toDx;    // extra x on the second landing
    int points;
  } cases[] = {
      {"higher step to the right", 0.3f, 0.6f, 0, 1, 0, 1},
      {"lower step to the right", 0.6f, 0.3f, 1, 2, 0, 1},
      {"step to the left", 0.3f, 0.6f, 1, 0, 0, 0},
      {"higher step to the left", 0.3f, 0.6f, 2, 1, 0, 0},
      {"same step again", 0.3f, 0.6f, 1, 1, 0, 0},
      {"same step further right", 0.3f, 0.6f, 1, 1, 0.8f, 0},
      {"4 cm higher to the right", 0.04f, 0.6f, 0, 1, 0, 0},
      {"6 cm higher to the right", 0.06f, 0.6f, 0, 1, 0, 1},
      {"4 cm lower to the right", 0.3f, 0.26f, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(ThreeTreads(c.h1, c.h2), {0, 0.3f});
    const float heights[] = {0, c.h1, c.h2};
    // A restart on the first tread, standing: that is the last landing.
    w.player->Respawn({kTreadX[c.from], heights[c.from] + 0.26f, 0}, true);
    w.Frames(5, false);
    ASSERT_TRUE(w.player->Grounded());
    ASSERT_EQ(w.score(), 0);
    ASSERT_TRUE(w.Drop({kTreadX[c.to] + c.toDx, heights[c.to] + 0.6f}, false));
    w.Frames(5, false);
    EXPECT_EQ(w.score(), c.points);
    ASSERT_EQ(w.player->positions().size(), static_cast<size_t>(c.points));
    if (c.points) {
      EXPECT_EQ(w.player->positions().back().xy(), w.pos()) << "where it landed and now stands";
    }
  }
}

TEST(PlayerScoring, HoppingUpAStaircaseScoresOncePerStepAndNotOnTheSameTread) {
  // Risers of 0.3 and treads a full hop long; the top tread is long enough for two hops.
  PlayerWorld w(Staircase({-1, 0}, 2.2f, {{0.3f, 1.7f}, {0.3f, 1.7f}, {0.3f, 6}}), {0.6f, 0.26f});
  w.SettleHeadOut();
  for (int step = 1; step <= 3; ++step) {
    ASSERT_TRUE(w.Hop()) << "hop " << step;
    EXPECT_NEAR(w.pos().y, 0.3f * static_cast<float>(step) + 0.26f, 1e-3f) << "on step " << step;
    EXPECT_EQ(w.score(), step);
  }
  ASSERT_TRUE(w.Hop());
  EXPECT_EQ(w.score(), 3) << "a hop along the top tread";
  const std::vector<Vec3>& landed = w.player->positions();
  ASSERT_EQ(landed.size(), 3u);
  for (size_t i = 1; i < landed.size(); ++i) EXPECT_GT(landed[i].x, landed[i - 1].x);
  EXPECT_TRUE(w.player->canControl);
}

// A stair corner sticking out at `above` over the box's bottom edge: the floating box (no gravity) walks
// right into the corner point, the only part of that stair it can touch.
struct CornerCase {
  float above;
  bool bump;
};

TEST(PlayerBumps, ASideContactAtTheBottomEdgeIsNoBumpAnyHigherOneKnocksTheBox) {
  const CornerCase cases[] = {{0.005f, false}, {0.02f, true}, {0.3f, true}};
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.above);
    PlayerTuning t;
    const float bottom = 0.5f, cornerX = 1.5f;
    PlayerWorld w(Staircase({-1, 0}, 2.5f, {}), {0.6f, 0.26f});
    w.AddEdge({{cornerX, bottom + c.above}, {cornerX + 2, bottom + c.above + 2}});
    w.Frames(5, false);  // the box walks along the ground it last met, so it needs to have met some
    w.player->gravityModifier = 0;
    w.player->Respawn({0.6f, bottom + t.boxSize.y / 2, 0}, false);
    w.Until([&] { return !w.player->canControl; }, 90);
    EXPECT_EQ(!w.player->canControl, c.bump);
    EXPECT_EQ(!w.kinematic(), c.bump) << "a knocked box is handed to the engine";
    EXPECT_EQ(w.head->hiddenHalf, c.bump);
    if (!c.bump) {
      EXPECT_NEAR(w.pos().x + t.boxSize.x / 2, cornerX, 0.02f) << "it did reach the corner";
    }
  }
}

TEST(PlayerBumps, AHopIntoATallRiserKnocksTheBoxBack) {
  PlayerWorld w(Staircase({-1, 0}, 2.3f, {{1.2f, 3}}), {0.6f, 0.26f});
  w.SettleHeadOut();
  w.Frames(40, true);
  EXPECT_FALSE(w.player->canControl);
  EXPECT_FALSE(w.kinematic());
  EXPECT_TRUE(w.head->hiddenHalf);
  EXPECT_LT(w.pos().x, 1.3f - 0.25f + 0.02f) << "never through the riser";
}

TEST(PlayerBumps, ACeilingBumpKnocksTheBoxAndSendsItDown) {
  PlayerWorld w(Staircase({-1, 0}, 12, {}), {0.6f, 0.26f});
  w.AddEdge({{-1, 1.2f}, {11, 1.2f}});
  w.SettleHeadOut();
  w.Frame(true);
  ASSERT_TRUE(w.Until([&] { return !w.player->canControl; }, 60, true));
  EXPECT_EQ(w.vy(), -1);
  EXPECT_FALSE(w.kinematic());
  EXPECT_TRUE(w.head->hiddenHalf);
  EXPECT_LT(w.pos().y + 0.25f, 1.2f);
}

TEST(PlayerRest, AKnockedBoxThatComesToRestUprightGetsControlBack) {
  PlayerWorld w(Staircase({-1, 0}, 12, {}), {0.6f, 0.26f});
  w.SettleHeadOut();
  w.player->Hit(nullptr, w.pos() - Vec2{0.3f, 0}, 2, 0, 0);  // knocked right, no spin
  w.Frame(false);
  ASSERT_FALSE(w.player->canControl);
  ASSERT_FALSE(w.kinematic());
  ASSERT_TRUE(w.Until([&] { return w.player->canControl; }, 300));
  EXPECT_TRUE(w.kinematic());
  EXPECT_FALSE(w.player->dead);
  EXPECT_EQ(w.box->transform().rotation(), 0) << "stood upright";
  EXPECT_GT(w.pos().x, 0.7f) << "it did fly";
  w.Frames(120, false);
  EXPECT_FALSE(w.gm->gameOver);
}

TEST(PlayerRest, AKnockedBoxRestingTiltedFiveDegreesOrMoreIsDeadAndTheRunEndsHalfASecondLater) {
  struct Case {
    float tilt;
    bool dies;
  } cases[] = {{90, true}, {30, true}, {10, true}, {6, true}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tilt);
    // A rough slope of `tilt` degrees holds the box tilted; at 90 it lies on its side on the flat.
    PlayerWorld w(Staircase({-1, 0}, 12, {}), {0.6f, 0.26f});
    const float rad = c.tilt * 3.14159265f / 180, slope = std::tan(rad);
    if (c.tilt < 90) w.AddEdge({{2, 0}, {4, 2 * slope}}, 1);
    w.SettleHeadOut();
    w.player->Hit(nullptr, w.pos() - Vec2{0.3f, 0}, 0.1f, 0, 0);
    w.box->transform().SetRotation(c.tilt);
    if (c.tilt < 90) w.box->transform().SetPosition({3, slope + 0.3f / std::cos(rad), 0});
    ASSERT_TRUE(w.Until([&] { return w.player->dead || w.player->canControl; }, 400));
    ASSERT_EQ(w.player->dead, c.dies);
    if (!c.dies) {
      EXPECT_EQ(w.box->transform().rotation(), 0) << "stood upright";
      w.Frames(60, false);
      EXPECT_FALSE(w.gm->gameOver);
      continue;
    }
    EXPECT_FALSE(w.player->canControl);
    EXPECT_GE(w.player->curAngle(), 5);
    EXPECT_FALSE(w.gm->gameOver);
    w.Frames(27, false);
    EXPECT_FALSE(w.gm->gameOver) << "0.45 s after death";
    w.Frames(6, false);
    EXPECT_TRUE(w.gm->gameOver) << "0.55 s after death";
    EXPECT_TRUE(w.gm->menu);
  }
}

}  // namespace
}  // namespace hm
