#include <gtest/gtest.h>

#include "HeadlessRun.h"
#include "TestSupport.h"
#include "platform/Log.h"
#include "core/PrefKeys.h"
#include "fx/SoundBank.h"
#include "platform/audio/OpenALDevice.h"
#include "platform/Prefs.h"

namespace hm {
namespace {

constexpr int kPinnedScore = 159;
constexpr uint64_t kPinnedHash = 0x6685c3876df58363ULL;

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

// Nothing of a run depends on its sound (the beats a sound device hears come on its own clock): a run
// mixed for a WAV and its replay with no sound device at all, as the score server's verifier plays them,
// end exactly the same.
TEST_F(HeadlessRunFixture, AReplayWithoutSoundEndsTheSame) {
  for (float mode : {0.0f, 1.0f}) {
    SCOPED_TRACE(mode);
    test::TempDir dir;
    InputScript recording;
    g_wavPath = dir.File("run.wav");
    RunResult played = BotRun(mode == 0 ? 3 : 11, mode, 1.0f / 60, 3000, &recording);
    ASSERT_TRUE(played.error.empty()) << played.error;
    const auto wav = test::ReadAll(dir.File("run.wav"));
    ASSERT_TRUE(wav.has_value());
    EXPECT_GT(wav->size(), 44u + 44100u * 4) << "the played run was mixed";
    RunResult silent = ReplayRun(recording);
    EXPECT_EQ(silent.score, played.score);
    EXPECT_EQ(silent.frames, played.frames);
    EXPECT_EQ(silent.stateHash, played.stateHash);
  }
}

// Bots, soaks and the verifier's replays are heard by nobody: with no WAV asked for, a run and a session
// make no sound and install no device to mix one. Asked for a WAV, the same run makes its sounds.
TEST_F(HeadlessRunFixture, OnlyARunWithAWavMakesOrMixesSound) {
  const int madeBefore = SoundBank::clipsMade();  // 0 in a process of its own
  InputScript recording;
  BotRun(3, 1, 1.0f / 60, 600, &recording);
  ReplayRun(recording);
  bool mixing = true;
  BotSession(5, 0, 1.0f / 60, 2, 1200, "on", [&] { mixing = dynamic_cast<OpenALDevice*>(&AudioDevice::Current()) != nullptr; });
  EXPECT_FALSE(mixing) << "a session installs no sound device";
  EXPECT_EQ(SoundBank::clipsMade(), madeBefore) << "nothing made";
  test::TempDir dir;
  g_wavPath = dir.File("run.wav");
  BotRun(3, 1, 1.0f / 60, 60, nullptr);
  EXPECT_TRUE(SoundBank::Get().musicA.ready()) << "a WAV is heard: its sounds are made";
}

// A run whose end offered the coin bonus, which the bot took: the recording keeps the ad service and the
// press on the offer, so the replay watches the same video and ends the same, and only with that service.
TEST_F(HeadlessRunFixture, ARecordedRunThatWatchedAVideoReplaysExactly) {
  for (const char* ads : {"results fsx", "on"}) {
    SCOPED_TRACE(ads);
    test::TempDir dir;
    InputScript recording;
    RunResult played = BotRun(139, 1, 1.0f / 60, 3000, &recording, ads);
    ASSERT_EQ(played.ended, "dead") << "the run ends, through the offer, into the menu";
    ASSERT_GT(played.coins, 11) << "the bonus multiplied the run's coins";
    bool pressed = false;
    for (const InputRun& r : recording.runs()) pressed |= r.frame.pointer != Vec2{};
    EXPECT_TRUE(pressed) << "the press on the offer is in the recording";
    ASSERT_TRUE(recording.Save(dir.File("run.replay")));
    InputScript loaded;
    std::string error;
    ASSERT_TRUE(InputScript::Load(dir.File("run.replay"), loaded, error)) << error;
    EXPECT_EQ(loaded.ads, ads);
    RunResult replayed = ReplayRun(loaded);
    EXPECT_EQ(replayed.coins, played.coins);
    EXPECT_EQ(replayed.frames, played.frames);
    EXPECT_EQ(replayed.stateHash, played.stateHash);

    loaded.ads = "off";
    EXPECT_NE(ReplayRun(loaded).coins, played.coins) << "without a video there is no bonus";
  }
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
