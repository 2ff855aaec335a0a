// Hops: when a touch makes the box jump, how a release cuts the hop, and that the box walks only in the
// air.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlayerWorld.h"

namespace hm {
namespace {

using test::PlayerTuning;
using test::PlayerWorld;
using test::Staircase;

// A long flat floor with the box resting on it.
std::vector<Vec2> Flat() { return Staircase({-1, 0}, 12, {}); }
constexpr Vec2 kOnFloor{0.6f, 0.26f};

TEST(PlayerJump, ATouchWithTheHeadHiddenDoesNothingUntilTheHeadIsOut) {
  PlayerWorld w(Flat(), kOnFloor);
  ASSERT_TRUE(w.head->hidden) << "the head starts inside the box";
  w.Frames(30, true);  // half a second: the head is still in
  ASSERT_TRUE(w.player->Grounded());
  ASSERT_TRUE(w.head->hidden);
  EXPECT_EQ(w.channels[1]->playCount(), 0) << "not even the jump sound";
  EXPECT_NEAR(w.pos().y, kOnFloor.y, 1e-4f);
  EXPECT_LE(w.vy(), 0);

  w.head->Unhide();
  w.Frame(true);  // the same hold, now with the head out
  EXPECT_EQ(w.vy(), w.tuning.jumpForce);
  EXPECT_EQ(w.channels[1]->playCount(), 1);
}

TEST(PlayerJump, AHeldButtonHopsAgainInTheFirstGroundedFrameOfEveryLanding) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  std::vector<int> jumps;
  bool wasGrounded = true;
  for (int i = 0; i < 150; ++i) {
    w.Frame(true);
    const bool grounded = w.player->Grounded();
    if (w.vy() == w.tuning.jumpForce) {
      jumps.push_back(i);
      EXPECT_TRUE(grounded);
    } else if (grounded && !wasGrounded) {
      ADD_FAILURE() << "landed in frame " << i << " without hopping again";
    }
    wasGrounded = grounded;
  }
  ASSERT_GE(jumps.size(), 3u);
  EXPECT_EQ(jumps[0], 0) << "the first held frame on the ground jumps";
  for (size_t i = 1; i < jumps.size(); ++i) EXPECT_GT(jumps[i] - jumps[i - 1], 30) << "one hop per landing";
}

TEST(PlayerJump, NeverTwiceWithinATenthOfASecondEvenWhenStillGrounded) {
  // A take-off too weak to leave the floor: the box is grounded in every frame, so only the 0.1 s rule
  // spaces the jumps.
  PlayerTuning weak;
  weak.jumpForce = 0.1f;
  PlayerWorld w(Flat(), kOnFloor, weak);
  w.SettleHeadOut();
  std::vector<double> times;
  for (int i = 0; i < 60; ++i) {
    const int before = w.channels[1]->playCount();
    w.Frame(true);
    ASSERT_TRUE(w.player->Grounded());
    if (w.channels[1]->playCount() > before) times.push_back(w.scene.clock().unscaledTime);
  }
  ASSERT_GE(times.size(), 5u) << "it does jump again while the button stays down";
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i] - times[i - 1], 0.1) << "jump " << i;
    EXPECT_LT(times[i] - times[i - 1], 0.1 + 2.5 * PlayerWorld::kFrame) << "and again soon after";
  }
}

TEST(PlayerJump, ReleaseWhileRisingCutsTheVerticalSpeedAtOnceReleaseWhileFallingChangesNothing) {
  const float g = GameTuning::Default().gravity;
  for (bool rising : {true, false}) {
    SCOPED_TRACE(rising ? "rising" : "falling");
    PlayerWorld w(Flat(), kOnFloor);
    w.SettleHeadOut();
    w.Frame(true);
    ASSERT_EQ(w.vy(), w.tuning.jumpForce);
    ASSERT_TRUE(w.Until([&] { return rising ? w.vy() < 4 : w.vy() < -1; }, 120, true));
    const float vyBefore = w.vy();
    const double fixedBefore = w.fixedTime();
    w.Frame(false);
    ASSERT_FALSE(w.player->Grounded());
    const float free = vyBefore - static_cast<float>(w.StepsOf(fixedBefore)) * g * w.tuning.step;
    EXPECT_NEAR(w.vy(), rising ? free * 0.01f : free, 1e-4f);
    if (rising) {
      // The hop tops out at once instead of rising on.
      const float cutAt = w.pos().y;
      float top = cutAt;
      w.Until([&] {
        top = std::max(top, w.pos().y);
        return w.player->Grounded();
      });
      EXPECT_LT(top, cutAt + 0.01f);
    }
  }
}

TEST(PlayerJump, TheBoxWalksOnlyInTheAirAtMoveSpeedRisingAndFalling) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  const float x0 = w.pos().x;
  w.Frames(60, false);
  EXPECT_EQ(w.pos().x, x0) << "standing still on the step";

  w.Frame(true);
  w.Frames(3, true);  // off the ground; the first frame after take-off still asked for no walk
  int risingFrames = 0, fallingFrames = 0;
  while (!w.player->Grounded()) {
    const float x = w.pos().x;
    const double fixedBefore = w.fixedTime();
    const bool rising = w.vy() > 0;
    w.Frame(rising);  // let go on the way down, so the landing does not hop again
    if (w.player->Grounded()) break;
    EXPECT_NEAR(w.pos().x - x, w.tuning.moveSpeed * w.tuning.step * static_cast<float>(w.StepsOf(fixedBefore)), 1e-4f);
    ++(rising ? risingFrames : fallingFrames);
  }
  EXPECT_GT(risingFrames, 10);
  EXPECT_GT(fallingFrames, 10);
  const float landedX = w.pos().x;
  w.Frames(60, false);
  EXPECT_EQ(w.pos().x, landedX);
}

}  // namespace
}  // namespace hm
