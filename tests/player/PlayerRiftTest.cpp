// The rift: a crack narrower than the box between two treads. The box slips in only when it stands
// still over it with control, is immune there, and leaves it by jumping.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlayerWorld.h"
#include "core/PrefKeys.h"
#include "scene/ServiceScene.h"
#include "services/RecordingGames.h"

namespace hm {
namespace {

using test::PlayerTuning;
using test::PlayerWorld;

// Treads at 0.5 on both sides of a crack 0.2 wide and 0.3 deep at x in [2, 2.2].
std::vector<Vec2> Cracked() { return {{-1, 0.5f}, {2, 0.5f}, {2, 0.2f}, {2.2f, 0.2f}, {2.2f, 0.5f}, {8, 0.5f}}; }
// Standing here the box's right corner spans the crack, whose far edge lies just outside the box.
constexpr Vec2 kOverCrack{2.0f, 0.76f};
constexpr Vec2 kOnTread{0.6f, 0.76f};

// Lets the box fall onto the crack from above, checking it never counts as in the rift in the air.
void DropOnCrack(PlayerWorld& w) {
  w.player->Respawn({kOverCrack.x - 0.35f, kOverCrack.y + 0.3f, 0}, false);
  for (int i = 0; i < 60; ++i) {
    w.Frame(false);
    if (!w.player->Grounded()) {
      EXPECT_FALSE(w.player->InRift()) << "in the air, frame " << i;
    }
  }
}

TEST(PlayerRift, AControlledBoxAtRestOverACrackSlipsInAndTheFindIsStored) {
  PlayerWorld w(Cracked(), kOnTread);
  w.SettleHeadOut();
  w.Wait(1);
  EXPECT_FALSE(w.player->InRift()) << "an ordinary tread";
  EXPECT_FALSE(Prefs::Current().HasKey(PrefKeys::shadow));

  w.head->hidden = true;  // entering brings the head out, so a tap can jump at once
  DropOnCrack(w);
  ASSERT_TRUE(w.player->InRift());
  EXPECT_TRUE(w.player->Grounded());
  EXPECT_FALSE(w.head->hidden);
  EXPECT_TRUE(w.player->canControl);
  EXPECT_TRUE(w.player->shadowUnlocked());
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::shadow), 1);
  const Vec2 at = w.pos();
  w.Wait(2);
  EXPECT_TRUE(w.player->InRift());
  EXPECT_EQ(w.pos(), at) << "held still";
  EXPECT_FALSE(w.player->dead);
  EXPECT_FALSE(w.gm->gameOver);
}

TEST(PlayerRift, ABoxWithoutControlStaysOutOfTheCrack) {
  PlayerWorld w(Cracked(), kOnTread);
  w.SettleHeadOut();
  GameObject& spider = w.scene.CreateObject("Spider");
  spider.transform().SetPosition({kOverCrack.x, kOverCrack.y, 0});
  w.player->CatchPlayer(spider.transform());
  w.Frame(false);
  ASSERT_TRUE(w.player->Catched());
  for (int i = 0; i < 120; ++i) {
    w.Frame(false);
    ASSERT_TRUE(w.player->Grounded());
    EXPECT_FALSE(w.player->InRift()) << "frame " << i;
  }
}

// A run that ends with the box held over a crack, then the next begun by putting the box back where runs
// start: in a frame with no physics step, the probes have not looked under the box since it moved, and
// what they found over the crack must not drop the new run's box into the rift.
TEST(PlayerRift, ABoxPutBackWhereRunsStartForgetsTheCrackItStoodOver) {
  PlayerWorld w(Cracked(), kOnTread);
  w.SettleHeadOut();
  GameObject& spider = w.scene.CreateObject("Spider");
  spider.transform().SetPosition({kOverCrack.x, kOverCrack.y, 0});
  w.player->CatchPlayer(spider.transform());
  w.Wait(1);
  ASSERT_TRUE(w.player->Grounded());
  ASSERT_TRUE(PlayerBounds::instance->CanRift()) << "held over the crack";
  ASSERT_FALSE(w.player->InRift());

  // Up to a tick that will hold no physics step (ticks are shorter than steps).
  while (w.scene.clock().frameTime + Clock::kTickSeconds >= w.fixedTime() + w.scene.clock().fixedDeltaTime) w.Frame(false);
  w.player->Respawn({kOnTread.x, kOnTread.y, 0}, true);
  const double before = w.fixedTime();
  w.Frame(false);
  ASSERT_EQ(w.StepsOf(before), 0) << "the case is a frame with no physics step";
  EXPECT_FALSE(PlayerBounds::instance->CanRift());
  EXPECT_FALSE(w.player->InRift());
  w.Wait(1);
  EXPECT_FALSE(w.player->InRift());
  EXPECT_TRUE(w.player->canControl);
}

TEST(PlayerRift, NothingHurtsTheBoxInTheRift) {
  PlayerWorld w(Cracked(), kOnTread);
  w.SettleHeadOut();
  DropOnCrack(w);
  ASSERT_TRUE(w.player->InRift());
  const Vec2 at = w.pos();
  GameObject& spider = w.scene.CreateObject("Spider");
  spider.transform().SetPosition({5, 3, 0});
  for (int i = 0; i < 25; ++i) {
    w.player->Hit(nullptr, at - Vec2{0.2f, 0}, 3, 0, 2);
    w.player->Hit(nullptr, at, Vec2{1, 0.5f}, 3, 0);
    w.player->WaterHit(false);
    w.player->PushPlayer();
    w.player->CatchPlayer(spider.transform());
    w.Frame(false);
  }
  w.Wait(4);
  EXPECT_TRUE(w.player->InRift());
  EXPECT_EQ(w.pos(), at);
  EXPECT_TRUE(w.player->canControl);
  EXPECT_TRUE(w.kinematic());
  EXPECT_FALSE(w.player->Catched());
  EXPECT_FALSE(w.player->pushed);
  EXPECT_FALSE(w.player->dead);
  EXPECT_EQ(w.player->hitTimes(), 0);
  EXPECT_EQ(w.player->WaterHits(), 0);
  EXPECT_TRUE(w.box->GetComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(w.gm->gameOver);
}

TEST(PlayerRift, ATapJumpsOutWithTheCollidersOffForFiveFramesAndTheRiftEndsInTheAir) {
  PlayerWorld w(Cracked(), kOnTread);
  w.SettleHeadOut();
  DropOnCrack(w);
  ASSERT_TRUE(w.player->InRift());
  const BoxCollider& col = *w.box->GetComponent<BoxCollider>();
  w.Frame(true);
  EXPECT_EQ(w.vy(), w.tuning.jumpForce);
  EXPECT_FALSE(col.enabled());
  int offFrames = 1;
  bool leftRift = false;
  for (int i = 0; i < 10; ++i) {
    w.Frame(true);
    if (!w.player->Grounded()) {
      if (!leftRift) {
        EXPECT_FALSE(w.player->InRift()) << "the first frame in the air ends it";
      }
      leftRift = true;
    }
    if (!col.enabled()) ++offFrames;
  }
  EXPECT_TRUE(leftRift);
  EXPECT_EQ(offFrames, 5);
  EXPECT_TRUE(col.enabled());
  w.Frame(false);
  ASSERT_TRUE(w.Until([&] { return w.player->Grounded(); }));
  EXPECT_GT(w.pos().x, 2.5f) << "the hop carried it on";
  EXPECT_FALSE(w.player->InRift());
  EXPECT_TRUE(w.player->canControl);
}

TEST(PlayerRift, AShortTapOutOfTheRiftFallsBackOntoTheTreadsNotIntoThem) {
  // A press let go in the next frame: when no physics step falls between the two frames the hop is cut
  // before it rises, and the box falls back while its colliders are off. Each phase of the frames against
  // the physics steps (six frames make five steps).
  for (int phase = 0; phase < 6; ++phase) {
    SCOPED_TRACE(phase);
    PlayerWorld w(Cracked(), kOnTread);
    w.SettleHeadOut();
    DropOnCrack(w);
    ASSERT_TRUE(w.player->InRift());
    const float standing = w.pos().y;
    w.Frames(phase, false);
    w.Tap(1);
    float lowest = w.pos().y;
    for (int i = 0; i < 60; ++i) {
      w.Frame(false);
      lowest = std::min(lowest, w.pos().y);
    }
    EXPECT_TRUE(w.box->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(w.player->Grounded());
    // Standing, the box keeps its 0.01 skin above the treads; falling back it may use the skin, no more.
    EXPECT_GT(lowest, standing - 0.011f) << "its bottom went " << standing - 0.01f - lowest << " into the treads";
  }
}

TEST(PlayerRift, ARestartInTheRiftStaysInItUntilTheNextJumpLeavesTheGround) {
  PlayerWorld w(Cracked(), kOnTread);
  w.SettleHeadOut();
  DropOnCrack(w);
  ASSERT_TRUE(w.player->InRift());
  w.player->Respawn({kOnTread.x, kOnTread.y, 0}, true);
  w.Wait(1);
  EXPECT_TRUE(w.player->InRift());
  EXPECT_EQ(w.pos(), kOnTread);
  w.Frame(true);
  w.Frames(3, true);
  EXPECT_FALSE(w.player->InRift());
}

TEST(PlayerRift, TheFindIsStoredOnlyTheFirstTime) {
  {
    PlayerWorld w(Cracked(), kOnTread);
    w.SettleHeadOut();
    DropOnCrack(w);
    ASSERT_TRUE(w.player->InRift());
    Prefs::Current().SetInt(PrefKeys::shadow, 7);  // marks the stored value: a second store would overwrite it
    w.Tap(3);
    w.Until([&] { return w.player->Grounded(); });
    ASSERT_FALSE(w.player->InRift());
    DropOnCrack(w);
    ASSERT_TRUE(w.player->InRift()) << "the same run finds it again";
    EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::shadow), 7);
  }
  {
    // Another start of the app with the find already stored.
    PlayerWorld w(Cracked(), kOnTread, PlayerTuning{}, false);
    Prefs::Current().SetInt(PrefKeys::shadow, 1);
    w.scene.Load();
    EXPECT_TRUE(w.player->shadowUnlocked());
    Prefs::Current().SetInt(PrefKeys::shadow, 7);
    w.SettleHeadOut();
    DropOnCrack(w);
    ASSERT_TRUE(w.player->InRift());
    EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::shadow), 7);
  }
}

TEST(PlayerRift, TheFirstFindUnlocksTheRiftAchievementOnceAndAStoredFindNever) {
  for (bool storedBefore : {false, true}) {
    SCOPED_TRACE(storedBefore ? "found in an earlier start" : "a first find");
    test::RecordingGames games;
    PlayerWorld w(Cracked(), kOnTread, PlayerTuning{}, false);
    if (storedBefore) Prefs::Current().SetInt(PrefKeys::shadow, 1);
    BuildServices(w.scene);  // the scene's own facade, with the deployment's identifiers
    w.scene.Load();
    w.SettleHeadOut();
    DropOnCrack(w);
    ASSERT_TRUE(w.player->InRift());
    w.Tap(3);
    w.Until([&] { return w.player->Grounded(); });
    DropOnCrack(w);
    ASSERT_TRUE(w.player->InRift()) << "found again in the same run";
    if (storedBefore) {
      EXPECT_TRUE(games.progress.empty());
    } else {
      ASSERT_EQ(games.progress.size(), 1u);
      EXPECT_EQ(games.progress[0].first, AppConfig::kRiftAchievement);
      EXPECT_EQ(games.progress[0].second, 100.0);
    }
  }
}

}  // namespace
}  // namespace hm
