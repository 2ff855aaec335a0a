// Respawn and Continue: a restart clears the run's landings and counters; a continue puts the box back
// on the landing before the last one and keeps them.
#include <gtest/gtest.h>

#include <vector>

#include "PlayerWorld.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

// Five treads 2 long, each 0.3 above the last; tread i spans x in [2i - 1, 2i + 1].
std::vector<Vec2> Steps() { return Staircase({-1, 0}, 2, {{0.3f, 2}, {0.3f, 2}, {0.3f, 2}, {0.3f, 2}}); }
Vec2 StandingOn(int tread) { return {2.0f * static_cast<float>(tread), 0.3f * static_cast<float>(tread) + 0.26f}; }

// Lands on treads 1..n from just above, each a new step.
void LandUpTo(PlayerWorld& w, int n) {
  for (int i = 1; i <= n; ++i) {
    ASSERT_TRUE(w.Drop(StandingOn(i) + Vec2{-0.3f, 0.2f}, false));
    ASSERT_EQ(w.score(), i);
  }
}

// The time the cat has been hidden belongs to its run: a restart starts it afresh, as a new scene has it,
// whatever the run before left (a replay of the new run on a new scene must see the same).
TEST(PlayerRespawn, ARestartStartsTheHiddenCatsTimeAfresh) {
  PlayerWorld w(Steps(), StandingOn(0));
  w.SettleHeadOut();
  w.head->hidden = true;
  w.Wait(0.8f);  // most of the time after which the cat looks out
  ASSERT_TRUE(w.head->hidden);
  w.player->Respawn({StandingOn(0).x, StandingOn(0).y, 0}, true);
  w.head->hidden = true;  // the new run starts with the cat in the box, as the last one left it
  int frames = 0;
  while (w.head->hidden && frames < 300) {
    w.Frame(false);
    ++frames;
  }
  EXPECT_GE(frames, 55) << "a whole second in the box before it looks out";
  EXPECT_LT(frames, 300) << "it does look out";
}

TEST(PlayerRespawn, RespawnWithResetClearsTheRunAndGivesControlBack) {
  PlayerWorld w(Steps(), StandingOn(0));
  w.SettleHeadOut();
  LandUpTo(w, 2);
  w.player->WaterHit(false);
  for (int i = 0; i < 3; ++i) w.player->Hit(nullptr, w.pos() - Vec2{0.2f, 0}, 0.5f, 0, 1);
  w.Frame(false);
  w.box->transform().SetRotation(30);
  w.player->PushPlayer();
  ASSERT_TRUE(w.player->dead);
  ASSERT_TRUE(w.camera->stop);
  ASSERT_EQ(w.player->positions().size(), 2u);

  w.player->Respawn({StandingOn(0).x, StandingOn(0).y, 0}, true);
  EXPECT_EQ(w.pos(), StandingOn(0));
  EXPECT_TRUE(w.player->positions().empty());
  EXPECT_EQ(w.player->hitTimes(), 0);
  EXPECT_EQ(w.player->WaterHits(), 0);
  EXPECT_TRUE(w.player->canControl);
  EXPECT_FALSE(w.player->dead);
  EXPECT_FALSE(w.player->pushed);
  EXPECT_TRUE(w.kinematic());
  EXPECT_EQ(w.box->transform().rotation(), 0);
  EXPECT_TRUE(w.box->GetComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(w.camera->stop);

  // The game manager starts its score again; the next new step scores from the spawn. The push called
  // its end 3 s after it: waiting past that shows whether the old run's end reaches the new one.
  w.gm->ResetScore();
  w.Wait(3.5f);
  EXPECT_FALSE(w.gm->gameOver) << "the push's delayed end is not the new run's";
  EXPECT_FALSE(w.player->dead);
  ASSERT_TRUE(w.Drop(StandingOn(1) + Vec2{-0.3f, 0.2f}, false));
  EXPECT_EQ(w.score(), 1);
  EXPECT_TRUE(w.player->canControl);
}

TEST(PlayerRespawn, ContinuePutsTheBoxOnTheLandingBeforeTheLastAndKeepsTheRun) {
  PlayerWorld w(Steps(), StandingOn(0));
  w.SettleHeadOut();
  LandUpTo(w, 3);
  const std::vector<Vec3> landed = w.player->positions();
  ASSERT_EQ(landed.size(), 3u);
  w.player->WaterHit(false);
  w.Frame(false);
  w.Frames(40, true);  // a hop off the top tread into the air
  w.gm->GameOver(false);

  w.player->Continue();
  EXPECT_EQ(w.player->Position(), landed[1]);
  EXPECT_EQ(w.player->positions(), landed) << "both entries stay";
  EXPECT_EQ(w.player->WaterHits(), 1) << "counters stay too";
  EXPECT_TRUE(w.player->canControl);
  EXPECT_TRUE(w.box->activeSelf());
  w.gm->gameOver = w.gm->menu = false;  // the game manager's side of a continue
  w.Wait(0.5f);
  EXPECT_EQ(w.pos(), landed[1].xy()) << "standing on that step";
  EXPECT_EQ(w.score(), 3);

  // The last landing's step does not score a second time; the step after it does.
  ASSERT_TRUE(w.Drop(StandingOn(3) + Vec2{0.3f, 0.2f}, false));
  EXPECT_EQ(w.score(), 3);
  ASSERT_TRUE(w.Drop(StandingOn(4) + Vec2{-0.3f, 0.2f}, false));
  EXPECT_EQ(w.score(), 4);
  EXPECT_EQ(w.player->positions().size(), 4u);
}

}  // namespace
}  // namespace hm
