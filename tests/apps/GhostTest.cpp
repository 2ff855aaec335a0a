#include <gtest/gtest.h>

#include <cmath>

#include "AllocationCount.h"
#include "HeadlessRun.h"
#include "apps/GhostRun.h"
#include "flow/GameManager.h"
#include "fx/GhostBox.h"
#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/ui/UIText.h"
#include "player/Player.h"

namespace hm {
namespace {

struct GhostFixture : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    GhostBox::track = nullptr;
  }
  void TearDown() override {
    GhostBox::track = nullptr;
    Prefs::Install(nullptr);
  }
  // A lone hardcore run, and a run begun by a restart in place.
  static void Recordings(InputScript& lone, InputScript& restarted) {
    BotRun(11, 1, Clock::kTickSeconds, 2400, &lone);
    std::vector<SessionRun> session = BotSession(11, 1, Clock::kTickSeconds, 2, 20000);
    ASSERT_EQ(session.size(), 2u);
    ASSERT_TRUE(session[1].script.start);
    restarted = session[1].script;
  }
};

// A run raced against its own recording: every tick, the ghost stands where the box is drawn, from the
// run's first tick to its last, for a run from a fresh scene and for one begun by a restart in place.
TEST_F(GhostFixture, TheGhostsDrawnPosesMatchTheReplays) {
  InputScript lone, restarted;
  Recordings(lone, restarted);
  for (const InputScript* script : {&lone, &restarted}) {
    GhostTrack track;
    MakeGhostTrack(*script, track);
    ASSERT_EQ(track.poses.size(), script->FrameCount());
    EXPECT_EQ(track.mode, script->mode);
    GhostBox::track = &track;
    int checked = 0, moved = 0;
    Vec3 first{};
    ReplayRun(*script, {}, [&](const Scene& s, int tick) {
      const GameObject* ghost = s.Find("Ghost");
      ASSERT_NE(ghost, nullptr);
      const Transform& box = Player::instance->transform();
      const Vec3 g = ghost->transform().position(), b = box.drawnPosition();
      EXPECT_EQ(g.x, b.x) << "tick " << tick;
      EXPECT_EQ(g.y, b.y) << "tick " << tick;
      EXPECT_NEAR(std::remainder(ghost->transform().rotation() - box.drawnRotation(), 360.0f), 0, 0.06f) << "tick " << tick;
      if (tick == 1) first = g;
      moved += g.x != first.x;
      ++checked;
    });
    EXPECT_EQ(checked, static_cast<int>(script->FrameCount()));
    EXPECT_GT(moved, checked / 2) << "the ghost goes up the stairs with the box";
    GhostBox::track = nullptr;
  }
}

// The run's own outcome does not depend on the ghost: the same input ends in the same hash, score and
// length with a ghost of itself, of another run, or none; and the bot, which decides from the scene,
// plays the same run beside one.
TEST_F(GhostFixture, ARunGoesTheSameWithAndWithoutAGhost) {
  InputScript lone, restarted;
  Recordings(lone, restarted);
  GhostTrack own, other;
  MakeGhostTrack(lone, own);
  MakeGhostTrack(restarted, other);
  for (const InputScript* script : {&lone, &restarted}) {
    GhostBox::track = nullptr;
    const RunResult plain = ReplayRun(*script);
    for (const GhostTrack* ghost : {&own, &other}) {
      GhostBox::track = ghost;
      const RunResult raced = ReplayRun(*script);
      EXPECT_EQ(raced.stateHash, plain.stateHash);
      EXPECT_EQ(raced.score, plain.score);
      EXPECT_EQ(raced.frames, plain.frames);
      EXPECT_EQ(raced.ended, plain.ended);
    }
  }
  GhostBox::track = nullptr;
  const RunResult alone = BotRun(4, 1, Clock::kTickSeconds, 3000, nullptr);
  GhostBox::track = &own;
  const RunResult beside = BotRun(4, 1, Clock::kTickSeconds, 3000, nullptr);
  EXPECT_EQ(beside.stateHash, alone.stateHash);
  EXPECT_EQ(beside.score, alone.score);
  EXPECT_EQ(beside.frames, alone.frames);
}

// The HUD says by how many stairs the player leads or trails the ghost, tick by tick, while the run is on.
TEST_F(GhostFixture, TheHudShowsTheLeadInStairs) {
  EXPECT_EQ(GhostBox::LeadText(3), "GHOST +3");
  EXPECT_EQ(GhostBox::LeadText(-12), "GHOST -12");
  EXPECT_EQ(GhostBox::LeadText(0), "EVEN WITH GHOST");
  InputScript lone, restarted;
  Recordings(lone, restarted);
  GhostTrack ghost;
  MakeGhostTrack(restarted, ghost);  // another run: the leads differ through the run
  GhostBox::track = &ghost;
  int checked = 0, ahead = 0, behind = 0;
  ReplayRun(lone, {}, [&](const Scene& s, int tick) {
    const GameManager& gm = *GameManager::instance;
    const GameObject* line = s.Find("GhostLead");
    ASSERT_NE(line, nullptr);
    const UIText* text = line->GetComponent<UIText>();
    if (gm.gameOver || gm.menu) {
      EXPECT_EQ(text->color.a, 0) << "put away once the run ends";
      return;
    }
    const size_t at = std::min(static_cast<size_t>(tick - 1), ghost.poses.size() - 1);
    const int lead = gm.GetScore() - ghost.poses[at].score;
    EXPECT_EQ(text->text, GhostBox::LeadText(lead)) << "tick " << tick;
    EXPECT_EQ(text->color.a, 1);
    ahead += lead > 0;
    behind += lead < 0;
    ++checked;
  });
  EXPECT_GT(checked, 100);
  EXPECT_GT(ahead + behind, 0) << "two different runs part somewhere";
}

// Racing allocates nothing in the frames beyond what the run itself does: the same run's ticks allocate
// as often with a ghost (another run's, so its lead changes) as without one.
TEST_F(GhostFixture, AGhostAllocatesNothingInTheFrames) {
  InputScript lone, restarted;
  Recordings(lone, restarted);
  GhostTrack ghost;
  MakeGhostTrack(restarted, ghost);
  const int length = static_cast<int>(lone.FrameCount());
  auto allocations = [&] {
    long counted = 0;
    ReplayRun(lone, {}, [&](const Scene&, int tick) {
      if (tick == 60) {
        test::g_allocations = 0;
        test::g_countAllocations = true;
      }
      if (tick == length - 1) {
        test::g_countAllocations = false;
        counted = test::g_allocations;
      }
    });
    return counted;
  };
  const long without = allocations();
  GhostBox::track = &ghost;
  const long with = allocations();
  EXPECT_EQ(with, without);
}

}  // namespace
}  // namespace hm
