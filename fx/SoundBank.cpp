#include "fx/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <tuple>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace hm {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;
constexpr float kRate = static_cast<float>(SoundBank::kRate);

/// The one noise source of the bank: a fixed seed, so every start makes the same samples.
struct Noise {
  uint32_t state = 0x9E3779B9u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

/// One period of a sine, sampled finely enough that reading between entries is exact to 16 bits.
struct SineTable {
  static constexpr int kSize = 4096;
  std::array<float, kSize + 1> v{};
  SineTable() {
    for (int i = 0; i <= kSize; ++i) v[static_cast<size_t>(i)] = std::sin(kTau * static_cast<float>(i) / kSize);
  }
};
const SineTable kSines;
/// sin(2 pi p) for p in [0, 1).
float SinUnit(float p) {
  const float x = p * SineTable::kSize;
  const auto i = std::min(static_cast<size_t>(x), static_cast<size_t>(SineTable::kSize - 1));
  const float f = x - static_cast<float>(i);
  return kSines.v[i] + (kSines.v[i + 1] - kSines.v[i]) * f;
}
/// sin(2 pi p) for any p.
float Sin(float p) { return SinUnit(p - std::floor(p)); }

enum class Wave { Sine, Triangle, Square, Saw };
/// One sample of a waveform at `p` in [0, 1).
float Osc(Wave w, float p) {
  switch (w) {
    case Wave::Sine: return SinUnit(p);
    case Wave::Triangle: return 4 * std::abs(p - 0.5f) - 1;
    case Wave::Square: return p < 0.5f ? 0.7f : -0.7f;
    case Wave::Saw: return 2 * p - 1;
  }
  return 0;
}

/// A clip's samples while it is made, in floats.
struct Buf {
  std::vector<float> s;
  bool wrap = false;  ///< a loop: what runs past the end comes in at the start
  explicit Buf(float seconds, bool loop = false) : s(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f), wrap(loop) {}
  void Add(long i, float v) {
    const long n = static_cast<long>(s.size());
    if (wrap) s[static_cast<size_t>(((i % n) + n) % n)] += v;
    else if (i >= 0 && i < n) s[static_cast<size_t>(i)] += v;
  }
  /// Walks the samples from `i` on, round to the start in a loop.
  struct Cursor {
    Buf& b;
    long i;
    Cursor(Buf& buf, long start) : b(buf), i(start) {
      const long n = static_cast<long>(b.s.size());
      if (b.wrap) i = ((i % n) + n) % n;
    }
    bool ok() const { return i >= 0 ? i < static_cast<long>(b.s.size()) : true; }
    void Add(float v) {
      if (i >= 0) b.s[static_cast<size_t>(i)] += v;
    }
    void Next() {
      if (++i == static_cast<long>(b.s.size()) && b.wrap) i = 0;
    }
  };
  /// A tone gliding from f0 to f1 (exponentially) with an attack-decay envelope.
  void Tone(float start, float length, float f0, float f1, Wave w, float amp, float attack, float decay,
            float vibrato = 0) {
    float phase = 0;
    const long first = std::lround(start * kRate);
    const long n = std::lround(length * kRate);
    // The glide and the decay as a factor per sample: the same curves as pow and exp of the time.
    const double glide = std::pow(static_cast<double>(f1) / f0, 1.0 / static_cast<double>(std::max(1L, n)));
    const double fall = std::exp(-1.0 / (static_cast<double>(decay) * kRate));
    double f = f0, e = 1;
    Cursor at(*this, first);
    for (long k = 0; k < n && at.ok(); ++k, at.Next()) {
      const float t = static_cast<float>(k) / kRate;
      const float fv = static_cast<float>(f) * (vibrato != 0 ? 1 + vibrato * Sin(5.5f * t) : 1.0f);
      phase += fv / kRate;
      if (phase >= 1) phase -= 1;
      float g = amp * static_cast<float>(e);
      if (t < attack) g *= t / attack;
      if (length - t < 0.005f) g *= (length - t) / 0.005f;  // never ends on a step
      at.Add(g * Osc(w, phase));
      f *= glide;
      e *= fall;
    }
  }
  /// Noise through a one-pole low-pass (cut in Hz) minus a heavier one (a band), with an envelope.
  void Hiss(Noise& rng, float start, float length, float lowCut, float highCut, float amp, float attack, float decay) {
    const float aHi = 1 - std::exp(-kTau * highCut / kRate), aLo = 1 - std::exp(-kTau * lowCut / kRate);
    float hi = 0, lo = 0;
    const long first = std::lround(start * kRate);
    const long n = std::lround(length * kRate);
    const double fall = std::exp(-1.0 / (static_cast<double>(decay) * kRate));
    double e = 1;
    Cursor at(*this, first);
    for (long k = 0; k < n && at.ok(); ++k, at.Next()) {
      const float x = rng.Next();
      hi += aHi * (x - hi);
      lo += aLo * (hi - lo);
      const float t = static_cast<float>(k) / kRate;
      const float a = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
      const float release = std::min(1.0f, (length - t) / 0.005f);
      at.Add(amp * a * static_cast<float>(e) * release * (hi - lo));
      e *= fall;
    }
  }
};

/// Scales to `peak` and stores as 16-bit samples.
void Finish(AudioClip& c, const Buf& b, float peak) {
  float m = 0;
  for (float v : b.s) m = std::max(m, std::abs(v));
  const float g = m > 0 ? peak / m : 0;
  std::vector<int16_t> out(b.s.size());
  for (size_t i = 0; i < b.s.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(b.s[i] * g, -1.0f, 1.0f) * 32767));
  c.samples = std::move(out);
}

/// A meow: a voice whose harmonics pass through formants moving from "ee" to "ah" to "oo".
void Meow(Buf& b, float length, float pitch) {
  constexpr int kHarmonics = 24;
  std::array<float, kHarmonics + 1> gain{};
  float phase = 0;
  const long n = std::lround(length * kRate);
  for (long k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / kRate, u = t / length;
    const float f0 = pitch * (1 + 0.5f * std::sin(std::numbers::pi_v<float> * std::min(1.0f, u * 1.3f))) *
                     (1 + 0.01f * Sin(6 * t));
    phase += f0 / kRate;
    if (phase >= 1) phase -= 1;
    if (k % 64 == 0) {  // the mouth moves slowly: its formants are worked out every 1.5 ms
      const float f1 = u < 0.4f ? 400 + u / 0.4f * 500 : 900 - (u - 0.4f) / 0.6f * 450;
      const float f2 = u < 0.4f ? 2300 - u / 0.4f * 900 : 1400 - (u - 0.4f) / 0.6f * 600;
      for (int h = 1; h <= kHarmonics; ++h) {
        const float fh = f0 * static_cast<float>(h);
        const float d1 = (fh - f1) / 250, d2 = (fh - f2) / 350;
        gain[static_cast<size_t>(h)] = fh > 8000 ? 0
                                                 : (std::exp(-d1 * d1) + 0.6f * std::exp(-d2 * d2) + 0.05f) /
                                                       std::sqrt(static_cast<float>(h));
      }
    }
    float v = 0;
    for (int h = 1; h <= kHarmonics; ++h) v += gain[static_cast<size_t>(h)] * Sin(phase * static_cast<float>(h));
    const float env = std::min(1.0f, t / 0.06f) * std::min(1.0f, (length - t) / 0.12f);
    b.Add(k, v * env);
  }
}

// ---- The sequencer ----

struct Song {
  float bpm;
  int bars;
  std::array<int, 8> chordRoots;                 // one chord per bar (MIDI root, an octave above the bass)
  std::array<bool, 8> minor;
  std::vector<std::array<float, 3>> melody;      // {start in beats, length in beats, MIDI note}
  bool arpeggio;                                 // sixteenth-note arpeggios instead of held chords
};

// Voiced for a phone's small speaker as much as for headphones: what carries the kick, the bass and the
// chords lies above 250 Hz (a beater's click, a body that falls no lower than 70 Hz, the bass's upper
// octave, bright chords), and the deep part is a little under it.
void Kick(Buf& b, float at, float amp) {
  b.Tone(at, 0.2f, 220, 80, Wave::Sine, amp * 0.5f, 0.002f, 0.07f);
  b.Tone(at, 0.03f, 2200, 700, Wave::Triangle, amp * 0.22f, 0.0005f, 0.008f);  // the beater
}
void Snare(Buf& b, Noise& rng, float at, float amp) {
  b.Hiss(rng, at, 0.18f, 900, 7000, amp, 0.001f, 0.05f);
  b.Tone(at, 0.1f, 220, 180, Wave::Triangle, amp * 0.4f, 0.001f, 0.04f);
}
void Hat(Buf& b, Noise& rng, float at, float amp) { b.Hiss(rng, at, 0.05f, 6000, 16000, amp, 0.0005f, 0.012f); }

float SongSeconds(const Song& song) { return 4 * 60.0f / song.bpm * static_cast<float>(song.bars); }

/// The quarter notes (the kick and the snare) in samples from the loop's start: where its beats fall.
std::vector<int64_t> SongBeats(const Song& song) {
  const float beat = 60.0f / song.bpm;
  std::vector<int64_t> out;
  for (int q = 0; q < song.bars * 4; ++q) out.push_back(std::lround(static_cast<float>(q) * beat * kRate));
  return out;
}

void Render(Buf& b, const Song& song) {
  const float beat = 60.0f / song.bpm;
  const float bar = 4 * beat;
  Noise rng;
  for (int i = 0; i < song.bars; ++i) {
    const float t0 = static_cast<float>(i) * bar;
    const int root = song.chordRoots[static_cast<size_t>(i)];
    const bool minor = song.minor[static_cast<size_t>(i)];
    const int third = root + (minor ? 3 : 4), fifth = root + 7;
    // Drums: the kick on one and three (and an extra push before three in the second loop).
    for (int q = 0; q < 4; ++q) {
      const float t = t0 + static_cast<float>(q) * beat;
      if (q == 0 || q == 2) Kick(b, t, 0.9f);
      if (q == 1 || q == 3) Snare(b, rng, t, 0.35f);
      Hat(b, rng, t + beat * 0.5f, 0.12f);
      Hat(b, rng, t, 0.07f);
    }
    if (song.arpeggio) Kick(b, t0 + 1.5f * beat, 0.5f);
    // Bass: eighth notes on the root with an octave and a fifth for movement.
    const std::array<int, 8> bassLine{0, 0, 12, 0, 7, 0, 12, 7};
    for (int e = 0; e < 8; ++e) {
      const float f = MidiHz(static_cast<float>(root - 12 + bassLine[static_cast<size_t>(e)]));
      b.Tone(t0 + static_cast<float>(e) * beat * 0.5f, beat * 0.45f, f, f, Wave::Saw, 0.06f, 0.004f, 0.18f);
      b.Tone(t0 + static_cast<float>(e) * beat * 0.5f, beat * 0.45f, f * 2, f * 2, Wave::Square, 0.06f, 0.004f, 0.15f);
    }
    // Harmony.
    const std::array<int, 3> chord{root + 12, third + 12, fifth + 12};
    if (song.arpeggio) {
      for (int s = 0; s < 16; ++s) {
        const float f = MidiHz(static_cast<float>(chord[static_cast<size_t>(s % 3)] + (s % 6 >= 3 ? 12 : 0)));
        b.Tone(t0 + static_cast<float>(s) * beat * 0.25f, beat * 0.3f, f, f, Wave::Triangle, 0.07f, 0.003f, 0.09f);
        b.Tone(t0 + static_cast<float>(s) * beat * 0.25f, beat * 0.3f, f, f, Wave::Square, 0.03f, 0.015f, 0.07f);
      }
    } else {
      for (int n : chord) {
        const float f = MidiHz(static_cast<float>(n));
        b.Tone(t0, bar * 1.08f, f, f, Wave::Triangle, 0.05f, 0.08f, 1.6f, 0.003f);  // rings into the next bar
        b.Tone(t0, bar * 1.08f, f, f, Wave::Saw, 0.03f, 0.08f, 1.2f, 0.003f);
      }
    }
  }
  for (const auto& [start, len, note] : song.melody) {
    const float f = MidiHz(note);
    const float t = start * beat, d = len * beat;
    b.Tone(t, d, f, f, Wave::Square, 0.12f, 0.01f, 0.35f + d * 0.3f, 0.004f);
    b.Tone(t, d, f * 2, f * 2, Wave::Sine, 0.05f, 0.01f, 0.2f);
    // A soft echo a dotted eighth later.
    b.Tone(t + beat * 0.75f, d, f, f, Wave::Square, 0.035f, 0.01f, 0.3f);
  }
}

/// Melody notes from one line per bar: MIDI notes on eighths, 0 a rest, -1 holds the note before.
std::vector<std::array<float, 3>> Melody(const std::vector<std::array<int, 8>>& bars) {
  std::vector<std::array<float, 3>> out;
  for (size_t i = 0; i < bars.size(); ++i)
    for (size_t e = 0; e < 8; ++e) {
      const int n = bars[i][e];
      const float start = static_cast<float>(i * 8 + e) * 0.5f;
      if (n > 0) out.push_back({start, 0.5f, static_cast<float>(n)});
      else if (n < 0 && !out.empty()) out.back()[1] += 0.5f;
    }
  return out;
}

}  // namespace


struct SoundBank::Recipe {
  AudioClip* clip = nullptr;
  float seconds = 0;
  bool loop = false;
  float peak = 0.5f;
  uint32_t seed = 0;
  std::function<void(Buf&, Noise&)> fill;
  std::once_flag once;
  std::atomic<bool> made{false};
};

namespace {
std::atomic<int> g_made{0};
}  // namespace

const SoundBank& SoundBank::Get() {
  static const SoundBank bank;
  return bank;
}

int SoundBank::clipsMade() { return g_made.load(); }

std::vector<const AudioClip*> SoundBank::All() const {
  std::vector<const AudioClip*> v{&jump1, &jump2, &meow, &bump, &fall, &rift, &hit, &bark, &push, &catch_,
                                  &splash, &drop, &coin, &coinLoss, &click, &count, &paint, &videoBreak,
                                  &musicA, &musicB};
  for (const AudioClip& c : jump0) v.push_back(&c);
  return v;
}

const SoundBank::Recipe* SoundBank::Find(const AudioClip& clip) const {
  for (const auto& r : recipes_)
    if (r->clip == &clip) return r.get();
  return nullptr;
}

bool SoundBank::Made(const AudioClip& clip) const {
  const Recipe* r = Find(clip);
  return !r || r->made.load(std::memory_order_acquire);
}

void SoundBank::Make(const AudioClip& clip) const {
  Recipe* r = const_cast<Recipe*>(Find(clip));
  if (!r) return;
  std::call_once(r->once, [r] {
    Buf b(r->seconds, r->loop);
    // Each clip has its own noise, so its samples do not depend on which clips were made before it.
    Noise rng{r->seed};
    r->fill(b, rng);
    Finish(*r->clip, b, r->peak);
    r->made.store(true, std::memory_order_release);
    g_made.fetch_add(1);
  });
}

void SoundBank::MakeAll() const {
  for (const auto& r : recipes_) Make(*r->clip);
}

void SoundBank::MakeInBackground() const {
  std::call_once(background_, [this] {
    background_started_ = true;
    worker_ = std::thread([this] {
#ifdef __linux__
      // Behind the main thread: on one core the first frames get the processor first (nice 10 gives
      // this thread about a tenth of it while both want it).
      setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
      MakeAll();
    });
  });
}

void SoundBank::MakeInTurns() const { background_started_ = true; }

bool SoundBank::MakeNext() const {
  while (next_ < recipes_.size() && recipes_[next_]->made.load(std::memory_order_acquire)) ++next_;
  if (next_ == recipes_.size()) return false;
  Make(*recipes_[next_++]->clip);
  return true;
}

SoundBank::~SoundBank() {
  if (worker_.joinable()) worker_.join();
}

SoundBank::SoundBank() {
  // Every clip's name, length and maker now; its samples when it is first wanted.
  auto add = [this](AudioClip& c, std::string name, float seconds, float peak, std::function<void(Buf&, Noise&)> fill,
                    bool loop = false) {
    c.name = std::move(name);
    c.sampleRate = SoundBank::kRate;
    c.length = static_cast<float>(std::lround(seconds * kRate)) / kRate;
    c.maker = this;
    auto r = std::make_unique<Recipe>();
    r->clip = &c;
    r->seconds = seconds;
    r->loop = loop;
    r->peak = peak;
    r->seed = 0x9E3779B9u ^ (static_cast<uint32_t>(recipes_.size() + 1) * 0x85EBCA6Bu);
    r->fill = std::move(fill);
    recipes_.push_back(std::move(r));
  };

  // The hop first: it is the sound most likely to be wanted before the rest are made.
  const std::array<float, 3> blip{330, 370, 300};
  for (size_t i = 0; i < jump0.size(); ++i)
    add(jump0[i], "jump0-" + std::to_string(i), 0.14f, 0.5f, [f = blip[i]](Buf& b, Noise&) {
      b.Tone(0, 0.14f, f, f * 2.1f, Wave::Square, 0.6f, 0.003f, 0.06f);
      b.Tone(0, 0.14f, f * 2, f * 4.2f, Wave::Sine, 0.2f, 0.003f, 0.05f);
    });
  add(jump1, "jump1", 0.2f, 0.3f, [](Buf& b, Noise& rng) { b.Hiss(rng, 0, 0.2f, 600, 4000, 1, 0.04f, 0.06f); });
  add(jump2, "jump2", 0.3f, 0.35f, [](Buf& b, Noise&) { b.Tone(0, 0.3f, 160, 220, Wave::Triangle, 1, 0.002f, 0.08f, 0.08f); });
  add(meow, "meow", 0.55f, 0.55f, [](Buf& b, Noise&) { Meow(b, 0.55f, 520); });
  add(bump, "bump", 0.2f, 0.6f, [](Buf& b, Noise& rng) {
    b.Tone(0, 0.2f, 130, 55, Wave::Sine, 1, 0.001f, 0.06f);
    b.Hiss(rng, 0, 0.05f, 200, 2500, 0.5f, 0.0005f, 0.01f);
  });
  add(fall, "fall", 0.7f, 0.6f, [](Buf& b, Noise&) {
    b.Tone(0, 0.7f, 700, 120, Wave::Triangle, 0.8f, 0.01f, 0.4f);
    b.Tone(0.55f, 0.15f, 90, 45, Wave::Sine, 1, 0.001f, 0.05f);
  });
  add(rift, "rift", 0.6f, 0.5f, [](Buf& b, Noise&) {
    b.Tone(0, 0.6f, 1200, 300, Wave::Sine, 0.7f, 0.02f, 0.3f, 0.02f);
    b.Tone(0.05f, 0.55f, 1800, 450, Wave::Sine, 0.4f, 0.02f, 0.25f, 0.02f);
  });
  add(hit, "hit", 0.3f, 0.7f, [](Buf& b, Noise& rng) {
    b.Hiss(rng, 0, 0.3f, 300, 9000, 1, 0.0005f, 0.05f);
    b.Tone(0, 0.25f, 900, 200, Wave::Saw, 0.5f, 0.001f, 0.06f);
  });
  add(bark, "bark", 0.45f, 0.6f, [](Buf& b, Noise& rng) {
    for (int i = 0; i < 2; ++i) {  // "woof woof"
      const float t = static_cast<float>(i) * 0.2f;
      b.Tone(t, 0.14f, 320, 180, Wave::Saw, 0.8f, 0.005f, 0.05f);
      b.Hiss(rng, t, 0.12f, 400, 2500, 0.4f, 0.003f, 0.04f);
    }
  });
  add(push, "push", 0.25f, 0.6f, [](Buf& b, Noise& rng) {
    b.Hiss(rng, 0, 0.25f, 150, 1500, 1, 0.02f, 0.08f);
    b.Tone(0, 0.2f, 110, 70, Wave::Sine, 0.8f, 0.005f, 0.07f);
  });
  add(catch_, "catch", 0.5f, 0.6f, [](Buf& b, Noise& rng) {
    b.Tone(0, 0.5f, 90, 60, Wave::Saw, 0.6f, 0.01f, 0.25f, 0.05f);
    b.Hiss(rng, 0, 0.2f, 300, 3000, 0.5f, 0.001f, 0.05f);
  });
  add(splash, "splash", 0.35f, 0.55f, [](Buf& b, Noise& rng) {
    b.Tone(0, 0.06f, 600, 1500, Wave::Sine, 1, 0.001f, 0.03f);
    b.Hiss(rng, 0.02f, 0.33f, 1500, 9000, 0.7f, 0.002f, 0.07f);
  });
  add(drop, "drop", 0.12f, 0.4f, [](Buf& b, Noise&) { b.Tone(0, 0.12f, 900, 1800, Wave::Sine, 1, 0.001f, 0.03f); });
  add(coin, "coin", 0.35f, 0.45f, [](Buf& b, Noise&) {  // two bell notes a fourth apart, B5 then E6
    b.Tone(0, 0.35f, MidiHz(83), MidiHz(83), Wave::Sine, 0.7f, 0.001f, 0.05f);
    b.Tone(0.07f, 0.28f, MidiHz(88), MidiHz(88), Wave::Sine, 1, 0.001f, 0.12f);
    b.Tone(0.07f, 0.28f, MidiHz(100), MidiHz(100), Wave::Sine, 0.2f, 0.001f, 0.05f);
  });
  add(coinLoss, "coin-loss", 0.4f, 0.45f, [](Buf& b, Noise&) {
    b.Tone(0, 0.2f, MidiHz(88), MidiHz(86), Wave::Sine, 1, 0.001f, 0.06f);
    b.Tone(0.12f, 0.28f, MidiHz(79), MidiHz(76), Wave::Sine, 1, 0.001f, 0.08f);
  });
  add(click, "click", 0.04f, 0.45f, [](Buf& b, Noise&) { b.Tone(0, 0.04f, 1800, 1200, Wave::Sine, 1, 0.0005f, 0.008f); });
  add(count, "count", 0.05f, 0.3f, [](Buf& b, Noise&) { b.Tone(0, 0.05f, 2400, 2400, Wave::Triangle, 1, 0.0005f, 0.012f); });
  add(paint, "paint", 0.8f, 0.4f, [](Buf& b, Noise& rng) {
    b.Hiss(rng, 0, 0.8f, 2000, 8000, 1, 0.1f, 0.5f);  // a spray
    b.Tone(0, 0.8f, MidiHz(72), MidiHz(84), Wave::Sine, 0.4f, 0.1f, 0.6f);
  });
  // The break's own tune: two bars at 120 bpm that loop for as long as the break lasts, a bright
  // arpeggio over a soft bass, C then G.
  add(videoBreak, "video-break", 4.0f, 0.45f, [](Buf& b, Noise& rng) {
    const std::array<std::array<int, 8>, 2> arp{{{72, 76, 79, 84, 79, 76, 72, 76}, {71, 74, 79, 83, 79, 74, 71, 74}}};
    const std::array<int, 2> root{48, 43};
    for (size_t bar = 0; bar < 2; ++bar) {
      const float t0 = static_cast<float>(bar) * 2.0f;
      for (size_t e = 0; e < 8; ++e) {
        const float t = t0 + static_cast<float>(e) * 0.25f, f = MidiHz(static_cast<float>(arp[bar][e]));
        b.Tone(t, 0.3f, f, f, Wave::Triangle, 0.5f, 0.003f, 0.12f);
        b.Tone(t, 0.2f, f * 2, f * 2, Wave::Sine, 0.12f, 0.003f, 0.06f);
        Hat(b, rng, t + 0.125f, 0.05f);
      }
      for (int q = 0; q < 4; q += 2) {
        const float f = MidiHz(static_cast<float>(root[bar]));
        b.Tone(t0 + static_cast<float>(q) * 0.5f, 0.9f, f, f, Wave::Saw, 0.12f, 0.005f, 0.3f);
        b.Tone(t0 + static_cast<float>(q) * 0.5f, 0.9f, f * 2, f * 2, Wave::Triangle, 0.2f, 0.005f, 0.3f);
      }
    }
  }, true);

  // The first loop: bright, C major, I-V-vi-IV and a turn back.
  Song a{120, 8, {60, 55, 57, 53, 60, 55, 53, 55}, {false, false, true, false, false, false, false, false}, {}, false};
  a.melody = Melody({{76, -1, 79, 0, 81, 79, 76, 0},
                     {74, -1, -1, 71, 74, 0, 79, 0},
                     {72, -1, 76, 0, 79, 76, 72, 0},
                     {77, -1, 76, 0, 74, -1, 0, 0},
                     {76, 0, 79, 81, 84, -1, 81, 79},
                     {79, -1, 74, 0, 71, 74, 79, 0},
                     {81, -1, 79, 77, 76, -1, 74, 0},
                     {74, -1, 71, 0, 72, -1, -1, 0}});
  // The second loop: slower, A minor, arpeggios, i-VI-III-VII.
  Song bSong{98, 8, {57, 53, 60, 55, 57, 53, 60, 55}, {true, false, false, false, true, false, false, false}, {}, true};
  bSong.melody = Melody({{69, -1, -1, 72, 76, -1, 74, 72},
                         {72, -1, 69, 0, 65, -1, 0, 0},
                         {67, -1, 72, -1, 76, 74, 72, 0},
                         {74, -1, -1, -1, 71, -1, 0, 0},
                         {76, -1, 81, 0, 79, 76, 74, 0},
                         {77, -1, 76, 74, 72, -1, 0, 0},
                         {72, 74, 76, -1, 79, -1, 76, 0},
                         {74, -1, 71, -1, 69, -1, -1, 0}});
  for (auto [clip, beats, song, name] : {std::tuple{&musicA, &musicABeats, &a, "music-a"}, std::tuple{&musicB, &musicBBeats, &bSong, "music-b"}}) {
    // Below the -1 dBFS ceiling: with less of the loops in the bass, this keeps their loudest moments
    // where the effects were levelled against them (they are about 3 dB louder to the ear than when
    // most of their energy lay below 250 Hz).
    add(*clip, name, SongSeconds(*song), 0.74f, [s = *song](Buf& b, Noise&) { Render(b, s); }, true);
    clip->beats = SongBeats(*song);
    beats->clear();
    for (int64_t p : clip->beats) beats->push_back(static_cast<float>(p) / kRate);
  }
}

}  // namespace hm
