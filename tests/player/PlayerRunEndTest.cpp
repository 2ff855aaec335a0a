// Every way a run ends: hits in a row, water drops in a row, falling off, lying stuck, being pushed off,
// and the spider's catch that holds the box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PlayerWorld.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

// One tread with no risers, from x -1 to x 11 at y 0: long enough that a knocked or hopping box
// stays over ground, so a run ends here only by the cause under test.
std::vector<Vec2> Flat() { return Staircase({-1, 0}, 12, {}); }
constexpr Vec2 kOnFloor{0.6f, 0.26f};

// Strikes from a point 0.2 left of the box's centre, worked out afresh on each call because
// earlier hits may have moved the box.
void LightHit(PlayerWorld& w) { w.player->Hit(nullptr, w.pos() - Vec2{0.2f, 0}, 0.3f, 0, 0); }

// One frame follows each hit, so twenty of them take a third of a second. In the third case 0.8 s
// of quiet keeps the count at 19 and one more hit ends the run. In the last, 1.3 s lets the count
// start down, so 38 hits in all still never reach twenty.
TEST(PlayerRunEnd, TwentyHitsWithoutAQuietSecondEndTheRunAtOnce) {
  struct Case {
    int first;
    float quiet;  // seconds between the two series
    int second;
    bool ends;
  } cases[] = {{20, 0, 0, true}, {19, 0, 0, false}, {19, 0.8f, 1, true}, {19, 1.3f, 19, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " + " << c.second << " after " << c.quiet << " s");
    PlayerWorld w(Flat(), kOnFloor);
    w.SettleHeadOut();
    for (int i = 0; i < c.first; ++i) LightHit(w), w.Frame(false);
    // A quiet time of 0 runs no frame at all, so in the first two cases the checks below come
    // straight after the last hit's own frame.
    w.Wait(c.quiet);
    for (int i = 0; i < c.second; ++i) LightHit(w), w.Frame(false);
    EXPECT_EQ(w.player->dead, c.ends);
    EXPECT_EQ(w.gm->gameOver, c.ends) << "no death timer for this one";
    if (!c.ends) {
      w.Wait(3);
      EXPECT_TRUE(w.player->canControl) << "knocked upright, it recovers";
      EXPECT_EQ(w.player->hitTimes(), 0) << "counted down after a quiet second";
      EXPECT_FALSE(w.gm->gameOver);
    }
  }
}

// A dead box still batted about (by obstacles, or tumbling down a long falling staircase) meets the stairs
// again and again: its end comes half a second after its death all the same. Each new contact put it off
// again, and a box tumbling on never ended its run.
TEST(PlayerRunEnd, ADeadBoxStillBouncingEndsTheRunHalfASecondLater) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  w.box->transform().SetRotation(90);
  w.player->Hit(nullptr, w.pos(), 0, 0, 0);  // knocked onto its side, with no speed
  ASSERT_TRUE(w.Until([&] { return w.player->dead; }, 240)) << "at rest on its side, it is dead";
  int frames = 0;
  for (; frames < 180 && !w.gm->gameOver; ++frames) {
    if (frames % 6 == 0) w.body->SetVelocity({0, 1.2f});  // a bounce: it meets the floor again
    w.Frame(false);
  }
  EXPECT_TRUE(w.gm->gameOver);
  EXPECT_LE(frames, 33) << "half a second after its death";
}

// The limit itself still counts: 69 and 70 degrees each record one drop, 71 none. The negative
// tilt shows that the size of the angle decides, not its direction.
TEST(PlayerRunEnd, WaterOnABoxTiltedMoreThanSeventyDegreesIsIgnored) {
  for (float tilt : {0.0f, 69.0f, 70.0f, 71.0f, -71.0f}) {
    SCOPED_TRACE(tilt);
    PlayerWorld w(Flat(), kOnFloor);
    w.SettleHeadOut();
    w.box->transform().SetRotation(tilt);
    w.Frame(false);
    w.player->WaterHit(false);
    EXPECT_EQ(w.player->WaterHits(), std::abs(tilt) <= 70 ? 1 : 0);
  }
}

// Both kinds of tap kill on the fifth drop and differ only in the delay. The plain run must end
// between 0.3 and 0.4 s after that drop, the video tap's between 0.45 and 0.6 s, so the two
// windows do not overlap and a mixed-up timer fails one of the cases.
TEST(PlayerRunEnd, FiveDropsInARowKillAndTheRunEndsByTheWaterTimerOrForAVideoTapTheDeathTimer) {
  struct Case {
    bool videoTap;
    float notYet, over;  // seconds after the fifth drop
  } cases[] = {{false, 0.3f, 0.4f}, {true, 0.45f, 0.6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoTap ? "video tap" : "plain tap");
    PlayerWorld w(Flat(), kOnFloor);
    w.SettleHeadOut();
    for (int i = 0; i < 4; ++i) {
      w.player->WaterHit(c.videoTap);
      // Drops 0.3 s apart stay well inside the second and a half after which they are forgotten,
      // so the count climbs to four.
      w.Wait(0.3f);
    }
    EXPECT_FALSE(w.player->dead);
    EXPECT_TRUE(w.head->hidden) << "the cat hides from the water";
    EXPECT_TRUE(w.player->canControl) << "water never takes control";
    w.player->WaterHit(c.videoTap);
    w.Frame(false);
    EXPECT_TRUE(w.player->dead);
    // The frame run just above already counts towards the delay, so it is taken off: 17 more
    // frames make 18, which is 0.3 s for the plain tap.
    w.Wait(c.notYet - PlayerWorld::kFrame);
    EXPECT_FALSE(w.gm->gameOver);
    w.Wait(c.over - c.notYet);
    EXPECT_TRUE(w.gm->gameOver);
  }
}

TEST(PlayerRunEnd, FourDropsAreForgottenAfterAQuietSecondAndAHalf) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  for (int i = 0; i < 4; ++i) {
    w.player->WaterHit(false);
    w.Wait(0.3f);
  }
  // With the 0.3 s that followed the fourth drop this makes 1.7 s of quiet, past the limit of 1.5
  // s.
  w.Wait(1.4f);
  EXPECT_EQ(w.player->WaterHits(), 0);
  w.player->WaterHit(false);
  // The drop above has to count as a first one, not a fifth. Two seconds outlast both the water
  // timer and the death timer, so a late end would show.
  w.Wait(2);
  EXPECT_FALSE(w.player->dead);
  EXPECT_FALSE(w.gm->gameOver);
}

// The drops' count dries 1.5 s after the last drop, whatever else hits the box: a fist knocking a wet box
// at rest every 1.4 s kept it wet for ever, and a wet box gets no control back, so it lay knocked for ever.
TEST(PlayerRunEnd, HitsOfAnotherKindDoNotKeepTheBoxWet) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  w.player->WaterHit(false);
  int controlled = 0;  // frames with control back between the knocks
  for (int frame = 0; frame < 60 * 8; ++frame) {
    if (frame % 72 == 0) LightHit(w);  // every 1.2 s: never a quiet 1.5 s
    w.Frame(false);
    controlled += w.player->canControl;
  }
  EXPECT_EQ(w.player->WaterHits(), 0);
  EXPECT_GT(controlled, 0) << "upright at rest between the knocks, it gets control back";
  EXPECT_FALSE(w.gm->gameOver);
}

// The only tread ends at x 2 and the box is put at x 4, with nothing beneath it. The run must
// still be on after 25 frames, about 0.42 s, and over after 34, about 0.57 s.
TEST(PlayerRunEnd, FallingOffTheStairsFreezesTheCameraAtOnceAndEndsTheRunHalfASecondLater) {
  PlayerWorld w(Staircase({-1, 0}, 3, {}), kOnFloor);
  w.SettleHeadOut();
  w.player->Respawn({4, 0.5f, 0}, false);  // past the last tread
  w.Frame(false);
  EXPECT_TRUE(w.camera->stop);
  w.Wait(0.4f);
  EXPECT_FALSE(w.gm->gameOver);
  w.Wait(0.15f);
  EXPECT_TRUE(w.gm->gameOver);
  // Several endings set the same gameOver flag; the log line tells which of them fired.
  // PlayerWorld clears the log when it is built, so no earlier test can supply the line.
  EXPECT_TRUE(Log::Contains("Fall"));
}

TEST(PlayerRunEnd, ABoxHeldTiltedOnTheGroundForFiveSecondsIsStuck) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  // The spider holds it just above the floor, tilted; the rest check leaves a caught box alone.
  GameObject& spider = w.scene.CreateObject("Spider");
  spider.transform().SetPosition({0.6f, 0.3f, 0});
  w.box->transform().SetRotation(10);
  w.player->CatchPlayer(spider.transform());
  // A catch takes hold only at the end of a frame, so Catched can't be asked before one has run.
  w.Frame(false);
  ASSERT_TRUE(w.player->Catched());
  ASSERT_TRUE(w.player->Grounded());
  w.Wait(4.8f);
  EXPECT_FALSE(w.gm->gameOver);
  EXPECT_FALSE(w.player->dead);
  // Together with the frame above, the waits reach about 4.8 s and then 5.1 s, one on each side of
  // the five-second limit.
  w.Wait(0.3f);
  EXPECT_TRUE(w.gm->gameOver);
  EXPECT_TRUE(Log::Contains("Stucked"));
}

TEST(PlayerRunEnd, ABoxHeldTiltedInTheAirIsNotStuckHoweverLongTheSpiderTakes) {
  // Knocked, tilted and caught: the spider lifts it clear of everything. It is slow and tilted and out
  // of control all that time, but neither lying on anything nor wedged.
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  GameObject& spider = w.scene.CreateObject("Spider");
  spider.transform().SetPosition({0.6f, 1.5f, 0});
  w.box->transform().SetRotation(-92);
  w.player->CatchPlayer(spider.transform());
  w.Frame(false);
  ASSERT_TRUE(w.player->Catched());
  ASSERT_FALSE(w.player->canControl);
  // Longer than the five seconds that end the run of a box held tilted on the ground. What differs
  // here is that Grounded stays false.
  w.Wait(6);
  EXPECT_FALSE(w.player->Grounded());
  EXPECT_FALSE(w.gm->gameOver);
  EXPECT_FALSE(Log::Contains("Stucked"));
}

TEST(PlayerRunEnd, APushWhileStandingDropsTheBoxThroughTheStairsAndEndsTheRunThreeSecondsLater) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  const float y = w.pos().y;
  w.player->PushPlayer();
  EXPECT_TRUE(w.player->pushed);
  EXPECT_TRUE(w.player->dead);
  EXPECT_FALSE(w.player->canControl);
  EXPECT_FALSE(w.box->GetComponent<BoxCollider>()->enabled());
  EXPECT_TRUE(w.camera->stop);
  // The push itself shifts the box down by 0.1: no frame has run yet, so gravity has no part in
  // it.
  EXPECT_NEAR(w.pos().y, y - 0.1f, 1e-5f);
  w.Wait(2.9f);
  EXPECT_FALSE(w.gm->gameOver) << "neither the death timer nor the fall check ends it";
  EXPECT_LT(w.pos().y, y - 1) << "it fell through";
  w.Wait(0.2f);
  EXPECT_TRUE(w.gm->gameOver);
  EXPECT_FALSE(Log::Contains("Fall"));
}

// A wet box pushed off its step: the water drying off on its way down must not bring it back to life
// inside the stairs, where, its colliders off, it would fall for ever.
TEST(PlayerRunEnd, WaterDryingOffDoesNotReviveAPushedBox) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  w.player->WaterHit(false);
  ASSERT_EQ(w.player->WaterHits(), 1);
  w.player->PushPlayer();
  // Long enough for the single drop to be forgotten after its second and a half, yet short of the
  // push's end at 3 s, so the state is read between the two.
  w.Wait(2.9f);
  EXPECT_EQ(w.player->WaterHits(), 0) << "the water dried off meanwhile";
  EXPECT_TRUE(w.player->pushed);
  EXPECT_TRUE(w.player->dead);
  EXPECT_FALSE(w.player->canControl);
  w.Wait(0.2f);
  EXPECT_TRUE(w.gm->gameOver);
  EXPECT_FALSE(Log::Contains("Fall"));
}

TEST(PlayerRunEnd, APushInTheAirOnlyKnocksTheBoxDown) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  w.Frames(10, true);
  ASSERT_FALSE(w.player->Grounded());
  w.player->PushPlayer();
  EXPECT_FALSE(w.player->pushed);
  EXPECT_FALSE(w.player->dead);
  EXPECT_FALSE(w.player->canControl);
  EXPECT_FALSE(w.kinematic());
  // Read before any frame runs, so the value is exactly what the push set, with no gravity added.
  EXPECT_EQ(w.body->velocity(), (Vec2{0, -1}));
  // Waits past the 3 s after which a push off a step ends the run, so an end wrongly scheduled in
  // the air would be caught.
  w.Wait(4);
  EXPECT_FALSE(w.gm->gameOver);
  EXPECT_TRUE(w.player->canControl) << "it came down upright and recovered";
}

// Calls the spider's catch and then an obstacle hit from inside one frame, after the box's own step.
class CatchThenHit : public Behaviour<CatchThenHit> {
 public:
  // Must be set before fire, since Update dereferences it without a check.
  Transform* spider = nullptr;
  bool fire = false;
  // Starts as true so that the test's check for false also fails if Update never got to the catch.
  bool caughtRightAway = true;
  void Update() override {
    if (!fire) return;
    // Cleared first, so one request gives one catch and one hit, both in the same frame.
    fire = false;
    Player::instance->CatchPlayer(*spider);
    caughtRightAway = Player::instance->Catched();
    Player::instance->Hit(nullptr, Player::instance->Position().xy() - Vec2{0.2f, 0}, 3, 0, 0);
  }
};

// The catch is asked for first and the hit lands while it is still pending, so Catched reads false
// between the two calls. At the end of the frame the catch wins: the body is kinematic again and
// control stays away.
TEST(PlayerRunEnd, TheSpidersCatchTakesHoldAtTheEndOfTheFrameOverAHitInThatFrame) {
  PlayerWorld w(Flat(), kOnFloor);
  w.SettleHeadOut();
  GameObject& spider = w.scene.CreateObject("Spider");
  spider.transform().SetPosition({0.6f, 1.5f, 0});
  CatchThenHit& obstacles = w.scene.CreateObject("Obstacles").AddComponent<CatchThenHit>();
  obstacles.spider = &spider.transform();
  w.Frame(false);
  obstacles.fire = true;
  w.Frame(false);
  EXPECT_FALSE(obstacles.caughtRightAway);
  EXPECT_TRUE(w.player->Catched()) << "the hit in the same frame does not free it";
  EXPECT_FALSE(w.player->canControl);
  EXPECT_TRUE(w.kinematic());
  EXPECT_TRUE(w.head->hidden);
  spider.transform().SetPosition({1.5f, 2, 0});
  w.Frame(false);
  w.Frame(false);
  EXPECT_EQ(w.pos(), (Vec2{1.5f, 2})) << "hangs on the spider";
  // A second later the position is still exactly the spider's: neither gravity nor what was left
  // of the hit moves a held box.
  w.Wait(1);
  EXPECT_EQ(w.pos(), (Vec2{1.5f, 2}));
  EXPECT_FALSE(w.gm->gameOver) << "a catch alone does not end the run";
}

}  // namespace
}  // namespace hm
