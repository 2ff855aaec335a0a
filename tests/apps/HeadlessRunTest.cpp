#include <gtest/gtest.h>

#include "HeadlessRun.h"
#include "TestSupport.h"
#include "platform/Log.h"
#include "core/PrefKeys.h"
#include "platform/Prefs.h"

namespace hm {
namespace {

constexpr int kPinnedScore = 159;
constexpr uint64_t kPinnedHash = 0xfe4fce433c1e34deULL;

struct HeadlessRunFixture : ::testing::Test {
  void SetUp() override { Prefs::Install(nullptr); }
  void TearDown() override { Prefs::Install(nullptr); }
};

// The same seed and input give the same run: score, length and every object's final pose. The pinned
// figures change only when the game's rules or tuning change; then they are updated on purpose.
TEST_F(HeadlessRunFixture, ASeededBotRunIsPinned) {
  RunResult a = BotRun(3, 0, 1.0f / 60, 5000, nullptr);
  RunResult b = BotRun(3, 0, 1.0f / 60, 5000, nullptr);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.stateHash, b.stateHash);
  EXPECT_EQ(a.score, kPinnedScore);
  EXPECT_EQ(a.stateHash, kPinnedHash) << std::hex << a.stateHash;
}

// The summary's coins are the run's own count: those the box picked up on its way, as its label shows.
TEST_F(HeadlessRunFixture, ARunReportsTheCoinsItCollected) {
  RunResult r = BotRun(3, 0, 1.0f / 60, 2000, nullptr);
  ASSERT_GT(r.score, 20);
  EXPECT_GT(r.coins, 0);
  EXPECT_LT(r.coins, r.score + 1) << "a coin on a stair at most, and only those the box reached";
  EXPECT_NE(ToJson(r).find("\"coins\":" + std::to_string(r.coins) + ","), std::string::npos);
}

TEST_F(HeadlessRunFixture, AReplayReproducesTheRecordedRunExactly) {
  test::TempDir dir;
  InputScript recording;
  RunResult played = BotRun(11, 1, 1.0f / 60, 2400, &recording);
  ASSERT_EQ(recording.FrameCount(), static_cast<uint64_t>(played.frames));
  ASSERT_TRUE(recording.Save(dir.File("run.replay")));
  InputScript loaded;
  std::string error;
  ASSERT_TRUE(InputScript::Load(dir.File("run.replay"), loaded, error)) << error;
  RunResult replayed = ReplayRun(loaded);
  EXPECT_EQ(replayed.score, played.score);
  EXPECT_EQ(replayed.frames, played.frames);
  EXPECT_EQ(replayed.ended, played.ended);
  EXPECT_EQ(replayed.finalPosition, played.finalPosition);
  EXPECT_EQ(replayed.stateHash, played.stateHash);
  EXPECT_EQ(replayed.mode, 1);
}

TEST_F(HeadlessRunFixture, NobodyPlayingMeansNobodyScoresOrDies) {
  RunResult r = IdleRun(5, 0, 1.0f / 60, 600);
  EXPECT_EQ(r.score, 0);
  EXPECT_EQ(r.ended, "timeout");
  EXPECT_EQ(r.frames, 600);
}

// Classic stairs only rise: there is no crack, so no classic run may enter the rift (nor store the find).
TEST_F(HeadlessRunFixture, ClassicBotRunsNeverEnterTheRift) {
  for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    Prefs::Install(nullptr);
    RunResult r = BotRun(seed, 0, 1.0f / 60, 1800, nullptr);
    ASSERT_GT(r.score, 5) << "the bot climbed";
    EXPECT_GT(r.lastPointFrame, 0);
    EXPECT_LE(r.lastPointFrame, r.frames);
    EXPECT_EQ(r.rifts, 0);
    EXPECT_FALSE(Prefs::Current().HasKey(PrefKeys::shadow));
  }
}

}  // namespace
}  // namespace hm
