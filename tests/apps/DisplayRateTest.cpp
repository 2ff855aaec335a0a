// One recording, one run, whatever display draws it: the game ticks at its one rate, and a display's
// frames only decide how many ticks come between two pictures.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "HeadlessRun.h"
#include "flow/GameManager.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "platform/RunSettings.h"
#include "platform/Scene.h"

namespace hm {
namespace {

struct DisplayRateFixture : ::testing::Test {
  void SetUp() override { Prefs::Install(nullptr); }
  void TearDown() override { Prefs::Install(nullptr); }
};

// The pose hash at a few ticks and at the end of one replay drawn by `display`.
struct Seen {
  std::map<int, uint64_t> at;
  RunResult end;
};
Seen Replay(const InputScript& script, const DisplayFrames& display) {
  Seen s;
  s.end = ReplayRun(script, display, [&s](const Scene& scene, int tick) {
    if (tick % 100 == 0) s.at[tick] = StateHash(scene, GameManager::instance->GetScore());
  });
  return s;
}

TEST_F(DisplayRateFixture, OneScriptGivesOneRunAtEveryDisplayRate) {
  for (float mode : {0.0f, 1.0f}) {
    SCOPED_TRACE(RunSettings::ModeName(mode));
    InputScript script;
    const RunResult played = BotRun(mode == 0 ? 3 : 11, mode, Clock::kTickSeconds, 2400, &script);
    ASSERT_GT(played.score, 5) << "a run with hops to compare";
    const Seen sixty = Replay(script, {});
    ASSERT_EQ(sixty.end.stateHash, played.stateHash);
    ASSERT_GE(sixty.at.size(), 4u);
    struct Display {
      const char* name;
      DisplayFrames frames;
    };
    std::mt19937 jitter(7);  // the test's own: a display whose frames come at 50 to 160 Hz
    std::uniform_real_distribution<float> hz(50, 160);
    const Display displays[] = {
        {"30 Hz", [] { return 1.0f / 30; }},   {"60 Hz", [] { return 1.0f / 60; }},
        {"90 Hz", [] { return 1.0f / 90; }},   {"120 Hz", [] { return 1.0f / 120; }},
        {"144 Hz", [] { return 1.0f / 144; }}, {"50 to 160 Hz", [&] { return 1.0f / hz(jitter); }},
    };
    for (const Display& d : displays) {
      SCOPED_TRACE(d.name);
      const Seen s = Replay(script, d.frames);
      EXPECT_EQ(s.at, sixty.at) << "the pose hash at every 100th tick";
      EXPECT_EQ(s.end.frames, played.frames);
      EXPECT_EQ(s.end.score, played.score);
      EXPECT_EQ(s.end.stateHash, played.stateHash);
      EXPECT_EQ(s.end.finalPosition, played.finalPosition);
    }
  }
}

// The bot decides tick by tick, so it plays the same run on any display.
TEST_F(DisplayRateFixture, TheBotPlaysTheSameRunOnAnyDisplay) {
  const RunResult sixty = BotRun(5, 0, 1.0f / 60, 3000, nullptr);
  for (float frame : {1.0f / 30, 1.0f / 120, 1.0f / 144, 0.1f}) {
    const RunResult r = BotRun(5, 0, frame, 3000, nullptr);
    EXPECT_EQ(r.score, sixty.score) << frame;
    EXPECT_EQ(r.frames, sixty.frames) << frame;
    EXPECT_EQ(r.stateHash, sixty.stateHash) << frame;
  }
}

}  // namespace
}  // namespace hm
