// The game's sound as a player hears it, on the loopback device: a tap's hop, the music and its switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/PrefKeys.h"
#include "flow/ModHud.h"
#include "fx/Ambience.h"
#include "fx/SoundBank.h"
#include "platform/BeatDetector.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/audio/OpenALDevice.h"
#include "player/Player.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

constexpr float kFrame = 1.0f / 60;

struct SoundInPlay : ::testing::Test {
  OpenALDevice device{OpenALDevice::Want::Loopback, 44100};
  std::vector<float> mix;
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode = 0;
    AudioDevice::Install(&device);
  }
  void TearDown() override {
    AudioDevice::Install(nullptr);
    ModHud::forcedMode.reset();
    Prefs::Install(nullptr);
  }
  /// First mixed frame at or after `from` (stereo frames) louder than silence, or -1.
  int64_t FirstSound(int64_t from) const {
    for (size_t i = static_cast<size_t>(from) * 2; i < mix.size(); ++i)
      if (std::abs(mix[i]) > 1e-3f) return static_cast<int64_t>(i / 2);
    return -1;
  }
};

// The hop's sound starts in the very frame the tap lands in: on the mixer's timeline it begins where
// that frame's audio begins, so a tap is heard no later than the device's own output delay.
TEST_F(SoundInPlay, ATapIsHeardInTheFrameItLandsIn) {
  Prefs::Current().SetInt(PrefKeys::music, 0);  // only the effects, so the hop stands out
  Scene scene(1);
  BuildGameScene(scene);
  scene.AddSystem(&device);
  scene.Load();
  for (int f = 0; f < 90; ++f) scene.Tick(kFrame);  // the box has landed and stands
  ASSERT_TRUE(Player::instance->Grounded());
  const int64_t recordStart = device.framesMixed();
  device.Record(&mix);
  for (int f = 0; f < 20; ++f) scene.Tick(kFrame);
  ASSERT_EQ(FirstSound(0), -1) << "standing still is silent with the music off";
  const int64_t tapFrameStart = device.framesMixed();
  InputFrame press;
  press.down = press.held = true;
  scene.input().Override(press);
  scene.Tick(kFrame);
  scene.input().Override(InputFrame{});
  for (int f = 0; f < 5; ++f) scene.Tick(kFrame);
  scene.RemoveSystem(&device);
  const int64_t first = FirstSound(0);
  ASSERT_GE(first, 0) << "the hop is heard";
  const int64_t heard = recordStart + first;
  ASSERT_GE(heard, tapFrameStart);
  const double latency = static_cast<double>(heard - tapFrameStart) / device.sampleRate();
  std::printf("tap to hop sound on the mixer's timeline: %.2f ms\n", latency * 1000);
  EXPECT_LT(latency, 0.002);
}

// Nothing is made before it is wanted, and a sound wanted before it is made is still heard in time: a
// player tapping from the very first frame hears the first hop (once the cat is out of its box, the
// game's first second) in the frame it comes in, with nothing made ahead of it.
TEST_F(SoundInPlay, TappingFromTheFirstFrameTheFirstHopIsHeardInItsFrame) {
  Prefs::Current().SetInt(PrefKeys::music, 0);  // only the effects
  const int madeBefore = SoundBank::clipsMade();  // 0 in a process of its own
  Scene scene(1);
  BuildGameScene(scene);
  scene.AddSystem(&device);
  scene.Load();
  ASSERT_EQ(SoundBank::clipsMade(), madeBefore) << "a built scene has made no sound";
  device.Record(&mix);
  int64_t hopFrameStart = -1, hopFrameEnd = -1;
  for (int f = 0; f < 120 && hopFrameStart < 0; ++f) {
    InputFrame in;
    in.down = in.held = f % 2 == 0;
    in.up = f % 2 == 1;
    scene.input().Override(in);
    const int64_t start = device.framesMixed();
    scene.Tick(kFrame);
    if (Player::instance->Velocity().y > 0) {
      hopFrameStart = start;
      hopFrameEnd = device.framesMixed();
    }
  }
  scene.RemoveSystem(&device);
  ASSERT_GE(hopFrameStart, 0) << "the box hopped";
  const int64_t first = FirstSound(0);
  ASSERT_GE(first, 0) << "the hop is heard";
  EXPECT_GE(first, hopFrameStart) << "nothing before it";
  EXPECT_LT(first, hopFrameEnd) << "in the hop's own frame";
}

// On a live output the music, still being made in the background, does not hold the first frame: its
// source counts as playing and it comes in once it is made. (OpenAL's null backend is a live output.)
TEST(SoundOnOutput, TheMusicComesInOnceTheBackgroundHasMadeIt) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  OpenALDevice device(OpenALDevice::Want::Output, 44100);
  ASSERT_TRUE(device.ok());
  ASSERT_FALSE(device.loopback());
  AudioDevice::Install(&device);
  {
    const SoundBank& bank = SoundBank::Get();
    Scene scene(1);
    GameSceneHandles h = BuildGameScene(scene);
    scene.AddSystem(&device);
    scene.Load();
    bank.MakeInBackground();
    scene.Tick(kFrame);
    AudioSource& music = *h.ambience->source();
    EXPECT_TRUE(music.isPlaying()) << "playing, or waiting for its clip";
    bank.MakeAll();  // the test waits for the background; the game never does
    scene.Tick(kFrame);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_GE(device.SampleOffset(music), 0) << "on the device now";
    scene.RemoveSystem(&device);
  }
  AudioDevice::Install(nullptr);
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
}

TEST_F(SoundInPlay, TheMusicPlaysFromTheFirstFrameUnlessSwitchedOff) {
  struct Case {
    bool stored, on;
  };
  for (Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << " on " << c.on);
    Prefs::Install(nullptr);
    if (c.stored) Prefs::Current().SetInt(PrefKeys::music, c.on ? 1 : 0);
    mix.clear();
    Scene scene(1);
    GameSceneHandles h = BuildGameScene(scene);
    scene.AddSystem(&device);
    scene.Load();
    device.Record(&mix);
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    device.Record(nullptr);
    scene.RemoveSystem(&device);
    EXPECT_EQ(h.ambience->source()->isPlaying(), c.on);
    EXPECT_EQ(FirstSound(0) >= 0, c.on);
  }
}

// The scene's detector hears the music that plays: the first loop's two beats a second, and nothing once
// the music is switched off.
TEST_F(SoundInPlay, TheScenesDetectorHearsTheMusicsBeats) {
  Scene scene(1);
  GameSceneHandles h = BuildGameScene(scene);
  scene.AddSystem(&device);
  scene.Load();
  for (int f = 0; f < 600; ++f) scene.Tick(kFrame);
  EXPECT_NEAR(h.beats->beats, 20, 1) << "120 bpm for 10 s";
  // Off just before a beat, which the detector has already found in what was about to play: the music
  // stops before it, so it is never heard.
  for (int b = h.beats->beats, f = 0; h.beats->beats == b && f < 60; ++f) scene.Tick(kFrame);
  for (int f = 0; f < 28; ++f) scene.Tick(kFrame);
  h.ambience->SwitchMusic();
  scene.Tick(kFrame);  // a beat heard just before the switch still shows in this frame
  const int before = h.beats->beats;
  for (int f = 0; f < 300; ++f) scene.Tick(kFrame);
  EXPECT_EQ(h.beats->beats, before);
  h.ambience->SwitchMusic();  // back on: the beats go on from where the music resumes
  for (int f = 0; f < 120; ++f) scene.Tick(kFrame);
  EXPECT_NEAR(h.beats->beats - before, 4, 1);
  scene.RemoveSystem(&device);
}

// The music's beats come from where the music says they are, raised in the frame in which each is heard:
// never before it, and less than a frame (under 20 ms) after it.
TEST_F(SoundInPlay, EachBeatIsRaisedWithinAFrameOfBeingHeard) {
  Scene scene(1);
  GameSceneHandles h = BuildGameScene(scene);
  scene.AddSystem(&device);
  scene.Load();
  std::vector<double> events;
  h.beats->onBeatDetected.push_back([&] { events.push_back(device.now()); });
  for (int f = 0; f < 60 * 20; ++f) scene.Tick(kFrame);  // past the end of the first loop: it goes round
  scene.RemoveSystem(&device);
  const AudioClip& music = *h.ambience->loops[0];
  std::vector<double> beats;  // when each is heard: the music started with the device's first sample
  for (int round = 0; round < 2; ++round)
    for (int64_t p : music.beats) beats.push_back(round * music.length + static_cast<double>(p) / music.sampleRate);
  ASSERT_GE(events.size(), 38u) << "two beats a second for 20 s";
  for (size_t i = 0; i < events.size() && i < beats.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(events[i], beats[i] - 1e-9);
    EXPECT_LT(events[i] - beats[i], 0.020);
  }
}

/// The loudest 50 ms of a clip, as RMS of full scale.
double LoudestMoment(const AudioClip& c) {
  c.Make();
  const size_t w = static_cast<size_t>(c.sampleRate / 20);
  double best = 0;
  for (size_t i = 0; i < c.samples.size(); i += w / 2) {
    double e = 0;
    for (size_t k = i; k < std::min(i + w, c.samples.size()); ++k) e += static_cast<double>(c.samples[k]) * c.samples[k];
    best = std::max(best, std::sqrt(e / static_cast<double>(w)) / 32768);
  }
  return best;
}

// Every effect the box plays stands out over the music at its play volume, and none is more than 6 dB
// above the music's own loudest moment: heard, never a jolt.
TEST_F(SoundInPlay, EffectsAreLevelledAgainstTheMusic) {
  Scene scene(1);
  GameSceneHandles h = BuildGameScene(scene);
  scene.Load();
  const Ambience& a = *h.ambience;
  const double music = LoudestMoment(*a.loops[0]) * a.volume;
  const Player& p = *Player::instance;
  std::vector<SFX> all(p.jumpSFX.layer0.begin(), p.jumpSFX.layer0.end());
  all.insert(all.end(), {p.meowSFX, p.hitSFX, p.pushSFX, p.fallSFX, p.hideSFX});
  all.insert(all.end(), p.obstacleSFX.begin(), p.obstacleSFX.end());
  for (const SFX& s : all) {
    ASSERT_NE(s.clip, nullptr);
    SCOPED_TRACE(s.clip->name);
    const double db = 20 * std::log10(LoudestMoment(*s.clip) * s.volume / music);
    EXPECT_LT(db, 6.0);
    EXPECT_GT(db, -6.0) << "lost under the music";
  }
}

// A page makes its clips one a frame (MakeInTurns): a tap from the very first frame is not held for its
// clips' turn, they are made in the hop's own frame, while the music, not made yet, waits for its turn.
TEST(SoundOnOutput, MadeInTurnsATapFromTheFirstFrameIsNotHeldForItsTurn) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  if (SoundBank::clipsMade() != 0) GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
  OpenALDevice device(OpenALDevice::Want::Output, 44100);
  ASSERT_TRUE(device.ok());
  ASSERT_FALSE(device.loopback());
  AudioDevice::Install(&device);
  {
    const SoundBank& bank = SoundBank::Get();
    bank.MakeInTurns();  // and no MakeNext(): no turn comes in this test
    Scene scene(1);
    GameSceneHandles h = BuildGameScene(scene);
    scene.AddSystem(&device);
    scene.Load();
    bool hopped = false;
    for (int f = 0; f < 120 && !hopped; ++f) {
      InputFrame in;
      in.down = in.held = f % 2 == 0;
      in.up = f % 2 == 1;
      scene.input().Override(in);
      scene.Tick(kFrame);
      hopped = Player::instance->Velocity().y > 0;
    }
    ASSERT_TRUE(hopped);
    EXPECT_TRUE(bank.jump1.ready() && bank.jump2.ready()) << "the hop's sounds are made in its frame";
    EXPECT_TRUE(bank.musicA.coming() || bank.musicB.coming()) << "the music waits for its turn";
    EXPECT_TRUE(h.ambience->source()->isPlaying()) << "and counts as playing meanwhile";
    scene.RemoveSystem(&device);
  }
  AudioDevice::Install(nullptr);
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
