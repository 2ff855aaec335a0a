// The sound's share of one 60 Hz frame on the loopback device, at the players' 44.1 kHz: the mix of the
// music and the box's six channels all sounding, and the beat detector's analysis of the music, apart and
// together. Counters: the clips' memory (the bank's own samples; the device holds a copy of its own).
#include <benchmark/benchmark.h>

#include <vector>

#include "fx/SoundBank.h"
#include "platform/Scene.h"
#include "platform/audio/OpenALDevice.h"

namespace hm {
namespace {

struct Busy {
  OpenALDevice device{OpenALDevice::Want::Loopback, 44100};
  Scene scene;
  AudioSource* music = nullptr;
  std::vector<AudioSource*> fx;
  explicit Busy(bool listen, int effects) {
    AudioDevice::Install(&device);
    const SoundBank& bank = SoundBank::Get();
    for (const AudioClip* c : bank.All()) device.Preload(*c);
    music = &scene.CreateObject("music").AddComponent<AudioSource>();
    music->clip = &bank.musicA;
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
    if (listen) device.TakeBeats(*music);
  }
  ~Busy() { AudioDevice::Install(nullptr); }
};

void Frame(benchmark::State& state, bool listen, int effects) {
  Busy b(listen, effects);
  for (auto _ : state) {
    b.device.Advance(1.0 / 60);
    if (listen) benchmark::DoNotOptimize(b.device.TakeBeats(*b.music));
  }
  state.counters["clip_MB"] = static_cast<double>(b.device.clipBytes()) / 1e6;
}

void BM_MixMusicOnly(benchmark::State& s) { Frame(s, false, 0); }
void BM_MixMusicAndSixChannels(benchmark::State& s) { Frame(s, false, 6); }
void BM_MixAndDetect(benchmark::State& s) { Frame(s, true, 6); }
BENCHMARK(BM_MixMusicOnly);
BENCHMARK(BM_MixMusicAndSixChannels);
BENCHMARK(BM_MixAndDetect);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
