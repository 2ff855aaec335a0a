// Runs played one after another in one scene, each begun through the menu's play button, replay on a
// fresh scene of their own to the same score and the same final pose of every object: what came before a
// run in the session (the random source, the counters, the clocks, the world's history) does not change
// how its recording plays.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "HeadlessRun.h"
#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "flow/RunRecorder.h"
#include "platform/FloatBits.h"
#include "platform/Prefs.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

struct SessionReplay : ::testing::Test {
  void SetUp() override { Prefs::Install(nullptr); }
  void TearDown() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
  }
};

TEST_F(SessionReplay, EveryRunOfASessionReplaysOnAFreshSceneToTheSameEnd) {
  const struct {
    float mode;
    uint64_t seed;
    int runs;
    const char* ads;
    bool long_;  // seconds in the Release build, many minutes under the sanitizers: left to the Release build
  } cases[] = {
      {0, 11, 3, "", false},
      {1, 12, 3, "", false},
      {1, 38, 3, "", true},  // a run ends with the box over a crack
      // The second run ends under the first's best, with coins enough for the coin offer: what follows its
      // end (the share offer, or the coin offer and its video) hangs on the saves, which a fresh scene has
      // not, and changes no score; its recording ends where the run does.
      {1, 1, 2, "on", true},
  };
#ifdef __SANITIZE_ADDRESS__
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
  int differWithoutStart = 0;
  for (const auto& c : cases) {
    if (kSanitized && c.long_) continue;
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " seed " << c.seed << " ads " << c.ads);
    Prefs::Install(nullptr);
    const std::vector<SessionRun> runs = BotSession(c.seed, c.mode, 1.0f / 60, c.runs, 60 * 60 * 30, c.ads);
    ASSERT_EQ(runs.size(), static_cast<size_t>(c.runs));
    EXPECT_FALSE(runs[0].script.start) << "the scene's first run starts as a fresh scene does";
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      const SessionRun& run = runs[i];
      if (i > 0) {
        ASSERT_TRUE(run.script.start) << "a restarted run carries where it started";
        // What a server checks a start against: every honest one passes.
        EXPECT_EQ(RunRecorder::StartProblem(*run.script.start, GameTuning::Default().physicsStep), "");
      }
      // Through the text form, as a server receives it.
      InputScript sent;
      std::string error;
      ASSERT_TRUE(InputScript::Parse(run.script.Serialize(), sent, error)) << error;
      Prefs::Install(nullptr);
      const RunResult again = ReplayRun(sent);
      EXPECT_EQ(again.score, run.result.score);
      EXPECT_EQ(again.frames, run.result.frames);
      EXPECT_EQ(again.stateHash, run.result.stateHash) << std::hex << again.stateHash << " " << run.result.stateHash;
      // The session's line says what the run's own line says: how it ended, by what, its last point.
      EXPECT_EQ(ToJson(again), ToJson(run.result));
      if (i == 0) continue;
      // The start is what makes it so: from a fresh scene's own start (seeded with the run seed, which
      // alone often comes close) the same input ends elsewhere in some run.
      InputScript bare = sent;
      bare.start.reset();
      Prefs::Install(nullptr);
      const RunResult plain = ReplayRun(bare);
      if (plain.stateHash != run.result.stateHash) ++differWithoutStart;
    }
  }
  EXPECT_GT(differWithoutStart, 0) << "without its start, no restarted run ends elsewhere";
}

// A player's first run after a start: the saves hold a hardcore best far above it, so its end offers no
// share but the coins' video. A server replays it on a fresh scene, whose end offers the share instead:
// its recording ends where the run does, before either, and so the replay ends alike.
TEST_F(SessionReplay, AFirstRunOverTheSavesReplaysOnAFreshSceneToTheSameEnd) {
  Prefs saves;
  saves.SetInt(PrefKeys::best2, 1000);
  Prefs::Install(&saves);
  const std::vector<SessionRun> runs = BotSession(9, 1, 1.0f / 60, 1, 60 * 60 * 10, "on");
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(runs[0].script.start);
  ASSERT_GE(runs[0].result.score, 31) << "a score that would be a new best on a fresh scene";
  InputScript sent;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(runs[0].script.Serialize(), sent, error)) << error;
  Prefs::Install(nullptr);
  const RunResult again = ReplayRun(sent);
  EXPECT_EQ(again.score, runs[0].result.score);
  EXPECT_EQ(again.frames, runs[0].result.frames);
  EXPECT_EQ(again.stateHash, runs[0].result.stateHash);
}

// A player with a hundred games behind them is offered a continue after every classic run that scores
// enough, and the bot takes it: the session's one ad service (the game's own) shows the video as a break,
// and the run goes on. Its recording runs on to where the continued run ends, with the ad service and how
// far its videos had loaded at the restart, and replays alike on a fresh scene; without the ad service
// the same input ends elsewhere.
TEST_F(SessionReplay, ARunContinuedAfterTheGamesOwnVideoReplaysAlike) {
  Prefs::Install(nullptr);
  const std::vector<SessionRun> runs = BotSession(6, 0, 1.0f / 60, 2, 60 * 60 * 10, "on", [] {
    GameManager::instance->RestoreCounters(100, 100, 100, 55);
  });
  ASSERT_EQ(runs.size(), 2u);
  const SessionRun& run = runs[1];
  ASSERT_TRUE(run.script.start);
  ASSERT_EQ(run.result.continues, 1) << "the second run is continued once, and its recording goes on after";
  InputScript sent;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(run.script.Serialize(), sent, error)) << error;
  EXPECT_EQ(sent.ads, "on");
  EXPECT_NE(sent.start->Get("adRewardedLoad", -1), -1);
  EXPECT_NE(sent.start->Get("adVideoLoad", -1), -1);
  Prefs::Install(nullptr);
  const RunResult again = ReplayRun(sent);
  EXPECT_EQ(again.continues, 1);
  EXPECT_EQ(again.score, run.result.score);
  EXPECT_EQ(again.frames, run.result.frames);
  EXPECT_EQ(again.stateHash, run.result.stateHash) << std::hex << again.stateHash << " " << run.result.stateHash;

  InputScript noAds = sent;
  noAds.ads.clear();
  Prefs::Install(nullptr);
  const RunResult without = ReplayRun(noAds);
  EXPECT_EQ(without.continues, 0);
  EXPECT_NE(without.stateHash, run.result.stateHash);
}

// A run the session's frame limit cuts off still comes back, as a lone run at its frame limit would: so a
// run that stands still inside a session shows (its last point long past), and it too replays alike.
TEST_F(SessionReplay, ARunCutOffByTheFrameLimitComesBackAsATimeout) {
  constexpr int kFrames = 900;  // the first classic run of seed 1 is still climbing then
  const std::vector<SessionRun> runs = BotSession(1, 0, 1.0f / 60, 3, kFrames);
  ASSERT_EQ(runs.size(), 1u);
  const RunResult& r = runs[0].result;
  EXPECT_EQ(r.ended, "timeout");
  EXPECT_EQ(r.frames, kFrames);
  EXPECT_GT(r.lastPointFrame, 0);
  EXPECT_LE(r.lastPointFrame, kFrames);
  Prefs::Install(nullptr);
  EXPECT_EQ(ToJson(ReplayRun(runs[0].script)), ToJson(r));
}

// A recording is read from outside: a start holding numbers the game never carries into a run, finite
// but huge, passes the reader and plays as one holding the nearest the game can (it took the physics off
// its rails, and the program down with a failed assertion).
TEST_F(SessionReplay, ARunStartWithHugeValuesPlaysWithinWhatTheGameCanCarry) {
  Prefs::Install(nullptr);
  const std::vector<SessionRun> runs = BotSession(12, 1, 1.0f / 60, 2, 60 * 60 * 10, "");
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_TRUE(runs[1].script.start);
  const struct {
    const char* name;
    float value;
  } cases[] = {{"vy", FLT_MAX},        {"vy", -FLT_MAX},         {"vy", 1e20f},          {"vx", -1e20f},
               {"targetVx", FLT_MAX},  {"targetVx", -FLT_MAX},   {"targetVy", FLT_MAX},  {"prevH", -FLT_MAX},
               {"prevH", FLT_MAX},     {"groundNy", -FLT_MAX},   {"groundNx", FLT_MAX},  {"contactX", FLT_MAX},
               {"castDistance", FLT_MAX}, {"hitVx", FLT_MAX},    {"hitTorque", -FLT_MAX}, {"jumpTime", -FLT_MAX},
               {"angle", FLT_MAX},     {"moveX", FLT_MAX},       {"lastObsX", FLT_MAX},  {"lastObsY", -FLT_MAX},
               {"hitMarkY", -FLT_MAX}, {"headSx", FLT_MAX},      {"headTurn", FLT_MAX},  {"deathTime", -FLT_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.value);
    InputScript script = runs[1].script;
    script.ClearFrames();
    InputScript::Cursor cursor(runs[1].script);
    InputFrame frame;
    for (int i = 0; i < 300 && cursor.Next(frame); ++i) script.Append(frame);
    ASSERT_TRUE(script.start->Set(c.name, FloatBits(c.value)));
    InputScript sent;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(script.Serialize(), sent, error)) << error;
    Prefs::Install(nullptr);
    const RunResult r = ReplayRun(sent);
    EXPECT_LE(r.frames, 300);
    EXPECT_TRUE(std::isfinite(r.finalPosition.x) && std::isfinite(r.finalPosition.y))
        << r.finalPosition.x << ", " << r.finalPosition.y;
  }
}

// A run that starts in the rift (its start says the box was in it) did not enter it: the replay counts
// the entries its own frames make, which is what the score server grants the rift's achievement by.
TEST_F(SessionReplay, ARunStartedInTheRiftCountsNoEntryOfItsOwn) {
  Prefs::Install(nullptr);
  const std::vector<SessionRun> runs = BotSession(11, 0, 1.0f / 60, 2, 60 * 60 * 30, "");
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_TRUE(runs[1].script.start);
  ASSERT_EQ(runs[1].result.rifts, 0) << "classic stairs only rise: no crack to slip into";
  InputScript script = runs[1].script;
  ASSERT_TRUE(script.start->Set("inRift", 1));
  Prefs::Install(nullptr);
  EXPECT_EQ(ReplayRun(script).rifts, 0);
}

}  // namespace
}  // namespace hm
