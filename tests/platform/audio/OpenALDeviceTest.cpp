// Playback heard on the loopback device: what the mixer renders is the behaviour under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "core/Core.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "fx/Ambience.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/BeatDetector.h"
#include "platform/Scene.h"
#include "platform/audio/OpenALDevice.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

constexpr int kRate = 44100;

/// A sine of `hz` at `amp`, `seconds` long; with a whole number of periods it loops seamlessly.
AudioClip Sine(float hz, float amp, int samples) {
  AudioClip c;
  c.name = "sine";
  c.samples.resize(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i)
    c.samples[static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(amp * 32767 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
  c.length = static_cast<float>(samples) / kRate;
  return c;
}

struct Heard {
  std::vector<float> left;
  double Rms(size_t from, size_t to) const {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(left[i]) * left[i];
    return std::sqrt(s / static_cast<double>(to - from));
  }
  /// Upward zero crossings per second.
  double Frequency(size_t from, size_t to) const {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += left[i - 1] < 0 && left[i] >= 0;
    return n * static_cast<double>(kRate) / static_cast<double>(to - from);
  }
};

struct LoopbackFixture : ::testing::Test {
  OpenALDevice device{OpenALDevice::Want::Loopback, kRate};
  Scene scene;
  AudioSource* source = nullptr;
  std::vector<float> mixed;
  void SetUp() override {
    ASSERT_TRUE(device.ok());
    ASSERT_TRUE(device.loopback());
    AudioDevice::Install(&device);
    source = &scene.CreateObject("sound").AddComponent<AudioSource>();
    scene.Load();
    device.Record(&mixed);
  }
  void TearDown() override { AudioDevice::Install(nullptr); }
  Heard Listen(double seconds) {
    mixed.clear();
    device.Advance(seconds);
    Heard h;
    for (size_t i = 0; i < mixed.size(); i += 2) h.left.push_back(mixed[i]);
    return h;
  }
};

TEST_F(LoopbackFixture, VolumeScalesAndPitchSpeedsUpWhatIsHeard) {
  const AudioClip tone = Sine(441, 0.5f, kRate);  // 1 s
  source->clip = &tone;
  source->Play();
  const Heard ref = Listen(0.2);
  const double refRms = ref.Rms(2000, ref.left.size());
  const double refHz = ref.Frequency(2000, ref.left.size());
  ASSERT_GT(refRms, 0.1);
  ASSERT_NEAR(refHz, 441, 10);
  struct Case {
    float volume, pitch;
  };
  for (Case c : {Case{0.5f, 1}, Case{0.25f, 1}, Case{1, 2}, Case{1, 0.5f}, Case{0.5f, 1.5f}}) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pitch " << c.pitch);
    source->SetVolume(c.volume);
    source->SetPitch(c.pitch);
    source->Play();
    const Heard h = Listen(0.2);
    EXPECT_NEAR(h.Rms(2000, h.left.size()) / refRms, c.volume, 0.03);
    EXPECT_NEAR(h.Frequency(2000, h.left.size()) / refHz, c.pitch, 0.05);
  }
}

TEST_F(LoopbackFixture, PauseHoldsThePlaceAndResumesFromIt) {
  const AudioClip tone = Sine(441, 0.5f, kRate);
  source->clip = &tone;
  source->Play();
  Listen(0.1);
  source->Pause();
  const int held = device.SampleOffset(*source);
  EXPECT_NEAR(held, kRate / 10, 64);
  const Heard paused = Listen(0.2);
  EXPECT_EQ(paused.Rms(0, paused.left.size()), 0) << "a paused source is silent";
  EXPECT_EQ(device.SampleOffset(*source), held) << "and keeps its place";
  EXPECT_FALSE(source->isPlaying());
  source->UnPause();
  const Heard resumed = Listen(0.1);
  EXPECT_GT(resumed.Rms(0, resumed.left.size()), 0.1);
  EXPECT_NEAR(device.SampleOffset(*source), held + kRate / 10, 64) << "it went on from where it stopped";
}

TEST_F(LoopbackFixture, ALoopGoesRoundWithoutAGapOrAClick) {
  const AudioClip tone = Sine(441, 0.5f, 4400);  // 44 whole periods, 0.1 s
  source->clip = &tone;
  source->loop = true;
  source->Play();
  const Heard h = Listen(1.0);
  // Ten rounds: every 10 ms window as loud as the others, and no step larger than the sine's own.
  const double whole = h.Rms(1000, h.left.size());
  for (size_t w = 1000; w + 441 <= h.left.size(); w += 441) EXPECT_NEAR(h.Rms(w, w + 441), whole, whole * 0.05) << w;
  float step = 0;
  for (size_t i = 1001; i < h.left.size(); ++i) step = std::max(step, std::abs(h.left[i] - h.left[i - 1]));
  const float sineStep = static_cast<float>(2 * std::numbers::pi * 441 / kRate) * 0.5f;  // at full scale
  EXPECT_LT(step, sineStep * 1.1f);
  EXPECT_TRUE(source->isPlaying());
  source->loop = false;
  source->SetLoop(false);
  Listen(0.2);
  EXPECT_FALSE(source->isPlaying()) << "without the loop the clip ends by itself";
}

TEST_F(LoopbackFixture, TheThreePlaySoundFormsSoundAsTheirRecordsSay) {
  const AudioClip tone = Sine(441, 0.5f, kRate), other = Sine(882, 0.5f, kRate);
  source->clip = &tone;
  source->Play();
  const Heard ref = Listen(0.2);
  const double refRms = ref.Rms(2000, ref.left.size());
  struct Case {
    const char* form;
    void (*play)(AudioSource&, const AudioClip&, const AudioClip&);
    double volume, hz;
  };
  const Case cases[] = {
      {"record at its pitch", [](AudioSource& s, const AudioClip& t, const AudioClip&) { Core::PlaySound(s, SFX{&t, 0.5f, 2}, 0); }, 0.5, 882},
      {"record at the call's pitch", [](AudioSource& s, const AudioClip& t, const AudioClip&) { Core::PlaySound(s, SFX{&t, 0.5f, 2}, 0.5f); }, 0.5, 220.5},
      {"one of a list", [](AudioSource& s, const AudioClip& t, const AudioClip&) {
         const SFX one[] = {{&t, 0.25f, 1}};
         Core::PlaySound(s, one);
       }, 0.25, 441},
      {"a clip, keeping volume and pitch", [](AudioSource& s, const AudioClip&, const AudioClip& o) {
         s.SetVolume(0.25f);
         s.SetPitch(0.5f);
         Core::PlaySound(s, &o);
       }, 0.25, 441},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    c.play(*source, tone, other);
    const Heard h = Listen(0.2);
    EXPECT_NEAR(h.Rms(2000, h.left.size()) / refRms, c.volume, 0.03);
    EXPECT_NEAR(h.Frequency(2000, h.left.size()), c.hz, 10);
  }
}

// A click track played through the device: the detector's beat events come in the frames in which the
// clicks are heard.
TEST_F(LoopbackFixture, TheBeatEventComesWhenEachClickIsHeard) {
  const double period = 0.5;
  AudioClip clicks;
  clicks.samples.assign(static_cast<size_t>(kRate * 4), 0);
  std::vector<double> at;
  for (double t = 0.25; t < 4; t += period) {
    at.push_back(t);
    const auto i0 = static_cast<size_t>(t * kRate);
    for (size_t k = 0; k < 600 && i0 + k < clicks.samples.size(); ++k)
      clicks.samples[i0 + k] = static_cast<int16_t>(20000 * std::exp(-static_cast<double>(k) / 100) * std::sin(k * 0.4));
  }
  clicks.length = 4;
  BeatDetector& detector = scene.CreateObject("beats").AddComponent<BeatDetector>();
  detector.source = source;
  std::vector<double> events;
  detector.onBeatDetected.push_back([&] { events.push_back(device.now()); });
  scene.AddSystem(&device);
  detector.Update();  // starts listening before the music starts, as in the scene's first frame
  source->clip = &clicks;
  source->Play();
  for (int f = 0; f < 4 * 60; ++f) scene.Tick(1.0f / 60);
  scene.RemoveSystem(&device);
  ASSERT_EQ(events.size(), at.size());
  // An event is raised in the first frame after its click reached the speaker: late by less than a frame.
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(events[i], at[i] + 1.0 / 120, 1.0 / 120 + 0.006) << i;
}

TEST(OpenALDevice, NoDeviceAtAllLeavesSourcesHarmless) {
  // Whatever this machine has, a source on the device plays, pauses and stops without a crash, and the
  // device says what it opened.
  OpenALDevice device(OpenALDevice::Want::Loopback, kRate);
  AudioDevice::Install(&device);
  {
    Scene scene;
    AudioSource& s = scene.CreateObject("s").AddComponent<AudioSource>();
    scene.Load();
    AudioClip empty;
    s.clip = &empty;
    s.Play();
    s.Pause();
    s.UnPause();
    s.Stop();
    EXPECT_FALSE(device.Sounding(s));
  }
  AudioDevice::Install(nullptr);
}


// Unplugging the output mid-run: the device says it is gone, the sound stops, and the game plays on
// (taps, hops, the music's chain asking to go on) without a crash or a second complaint. No sound card
// can be unplugged here: the output is OpenAL's null backend, a real output device with its own mixer
// thread, and the disconnect is the call its connection check makes.
TEST(OpenALDevice, AnUnpluggedOutputLeavesTheGameRunningInSilence) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  Log::Clear();
  OpenALDevice device(OpenALDevice::Want::Output, kRate);
  ASSERT_TRUE(device.ok());
  ASSERT_FALSE(device.loopback()) << "the null backend opens as an output device";
  AudioDevice::Install(&device);
  {
    Scene scene(2);
    BuildGameScene(scene);
    scene.AddSystem(&device);
    scene.Load();
    auto frames = [&](int n) {
      for (int f = 0; f < n; ++f) {
        InputFrame in;
        in.held = f % 40 < 8;
        in.down = f % 40 == 0;
        in.up = f % 40 == 8;
        scene.input().Override(in);
        scene.Tick(1.0f / 60);
      }
    };
    frames(120);
    AudioSource& music = *Ambience::instance->source();
    ASSERT_TRUE(device.Sounding(music)) << "the music plays before the unplug";
    const int scoreBefore = GameManager::instance->GetScore();
    device.Disconnected();
    EXPECT_TRUE(device.lost());
    EXPECT_FALSE(device.Sounding(music));
    frames(600);
    device.Disconnected();  // the check may see it again
    frames(60);
    EXPECT_FALSE(device.Sounding(music)) << "nothing plays on a lost device";
    AudioClip beep;
    beep.samples.assign(kRate, 8000);
    beep.length = 1;
    beep.sampleRate = kRate;
    AudioSource& late = scene.CreateObject("late").AddComponent<AudioSource>();
    scene.Tick(1.0f / 60);
    late.clip = &beep;
    late.Play();
    EXPECT_FALSE(device.Sounding(late)) << "a sound started after the unplug stays silent";
    EXPECT_GT(GameManager::instance->GetScore() + (GameManager::instance->gameOver ? 1 : 0), scoreBefore)
        << "the run went on";
    EXPECT_EQ(std::count(Log::Lines().begin(), Log::Lines().end(),
                         std::string("Audio device lost: the game goes on without sound")),
              1);
    scene.RemoveSystem(&device);
  }
  AudioDevice::Install(nullptr);
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
