// The sound's share of one 60 Hz frame on the loopback device, at the players' 44.1 kHz: the mix of the
// music and the box's six channels all sounding, and the beats of the music found for its colours, apart
// and together. The game's own music carries its beat marks; the detector's analysis is what a clip
// without them costs. BM_BeatsOverPlainMix puts the three side by side in one run, as ratios against the
// plain mix of the same seven voices. Counters: the clips' memory (the device holds a copy of its own).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "fx/SoundBank.h"
#include "platform/Scene.h"
#include "platform/audio/OpenALDevice.h"

namespace hm {
namespace {

/// The first loop without its beat marks: its beats must be listened for.
const AudioClip& UnmarkedMusic() {
  static const AudioClip clip = [] {
    const AudioClip& a = SoundBank::Get().musicA;
    a.Make();
    AudioClip c;
    c.name = "music-a-unmarked";
    c.length = a.length;
    c.sampleRate = a.sampleRate;
    c.samples = a.samples;
    return c;
  }();
  return clip;
}

enum class Beats { None, Marks, Detector };

struct Busy {
  OpenALDevice device{OpenALDevice::Want::Loopback, 44100};
  Scene scene;
  AudioSource* music = nullptr;
  std::vector<AudioSource*> fx;
  Beats beats;
  Busy(Beats b, int effects) : beats(b) {
    AudioDevice::Install(&device);
    const SoundBank& bank = SoundBank::Get();
    for (const AudioClip* c : bank.All()) device.Preload(*c);
    music = &scene.CreateObject("music").AddComponent<AudioSource>();
    music->clip = b == Beats::Detector ? &UnmarkedMusic() : &bank.musicA;
    music->loop = true;
    music->volume = 0.5f;
    for (int i = 0; i < effects; ++i) {
      AudioSource& s = scene.CreateObject("fx").AddComponent<AudioSource>();
      s.clip = &bank.meow;
      s.loop = true;  // always sounding: the busiest the box gets
      fx.push_back(&s);
    }
    scene.Load();
    music->Play();
    for (AudioSource* s : fx) s->Play();
    if (listening()) device.TakeBeats(*music);
  }
  ~Busy() { AudioDevice::Install(nullptr); }
  bool listening() const { return beats != Beats::None; }
  int Frame() {
    device.Advance(1.0 / 60);
    return listening() ? device.TakeBeats(*music) : 0;
  }
};

void Frame(benchmark::State& state, Beats beats, int effects) {
  Busy b(beats, effects);
  for (auto _ : state) benchmark::DoNotOptimize(b.Frame());
  state.counters["clip_MB"] = static_cast<double>(b.device.clipBytes()) / 1e6;
}

void BM_MixMusicOnly(benchmark::State& s) { Frame(s, Beats::None, 0); }
void BM_MixMusicAndSixChannels(benchmark::State& s) { Frame(s, Beats::None, 6); }
void BM_MixAndBeatMarks(benchmark::State& s) { Frame(s, Beats::Marks, 6); }
void BM_MixAndDetect(benchmark::State& s) { Frame(s, Beats::Detector, 6); }
BENCHMARK(BM_MixMusicOnly);
BENCHMARK(BM_MixMusicAndSixChannels);
BENCHMARK(BM_MixAndBeatMarks);
BENCHMARK(BM_MixAndDetect);

/// Seconds for `frames` frames of a fresh busy mix with the beats found as `beats` says.
double Seconds(Beats beats, int frames) {
  Busy b(beats, 6);
  for (int f = 0; f < 60; ++f) b.Frame();  // warm: every voice is mixing
  const auto t0 = std::chrono::steady_clock::now();
  int heard = 0;
  for (int f = 0; f < frames; ++f) heard += b.Frame();
  benchmark::DoNotOptimize(heard);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The three in turn, several rounds, each against the plain mix of its own round: the ratio the frame
// pays for its beats. The target: at most 2 (mix and beats together, against the mix alone).
void BM_BeatsOverPlainMix(benchmark::State& state) {
  double plain = 0, marks = 0, detector = 0;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      plain += Seconds(Beats::None, 1200);
      marks += Seconds(Beats::Marks, 1200);
      detector += Seconds(Beats::Detector, 1200);
    }
  }
  state.counters["plain_us_per_frame"] = plain / (5.0 * 1200 * static_cast<double>(state.iterations())) * 1e6;
  state.counters["marks_over_plain"] = marks / plain;
  state.counters["detector_over_plain"] = detector / plain;
}
BENCHMARK(BM_BeatsOverPlainMix)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
