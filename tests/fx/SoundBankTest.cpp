#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "fx/SoundBank.h"
#include "platform/OnsetDetector.h"

namespace hm {
namespace {

double Rms(const AudioClip& c) {
  double s = 0;
  for (int16_t v : c.samples) s += static_cast<double>(v) * v;
  return std::sqrt(s / static_cast<double>(c.samples.size())) / 32768;
}

// The bank makes nothing until a clip is wanted, yet every clip's length and the music's beats are known
// at once; a clip wanted is made alone, and what the background makes is the same as what a caller would.
TEST(SoundBank, ClipsAreMadeOnlyWhenWanted) {
  const SoundBank& bank = SoundBank::Get();
  if (SoundBank::clipsMade() != 0) GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
  for (const AudioClip* c : bank.All()) {
    SCOPED_TRACE(c->name);
    EXPECT_GT(c->length, 0);
    EXPECT_TRUE(c->audible());
    EXPECT_FALSE(c->ready());
  }
  EXPECT_EQ(bank.musicA.beats.size(), 32u) << "eight bars of four";
  bank.jump0[1].Make();
  EXPECT_EQ(SoundBank::clipsMade(), 1);
  EXPECT_TRUE(bank.jump0[1].ready());
  EXPECT_FALSE(bank.jump0[0].ready());
  EXPECT_NEAR(bank.jump0[1].length, static_cast<float>(bank.jump0[1].samples.size()) / SoundBank::kRate, 1e-6);
  bank.MakeInBackground();
  bank.MakeAll();  // waits for what the background is making
  EXPECT_EQ(SoundBank::clipsMade(), static_cast<int>(bank.All().size()));
}

// With one thread, the clips are made one a call, in the background's order (the hop first, the music
// last), and the long ones count as coming until their turn.
TEST(SoundBank, InTurnsEachCallMakesTheNextClip) {
  const SoundBank& bank = SoundBank::Get();
  if (SoundBank::clipsMade() != 0) GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
  EXPECT_FALSE(bank.musicA.coming()) << "nothing is being made before it is asked for";
  bank.MakeInTurns();
  EXPECT_EQ(SoundBank::clipsMade(), 0) << "asking makes nothing yet";
  EXPECT_TRUE(bank.musicA.coming());
  bank.jump1.Make();  // wanted before its turn: made by whoever wants it, and skipped in turn
  ASSERT_TRUE(bank.MakeNext());
  EXPECT_EQ(SoundBank::clipsMade(), 2);
  EXPECT_TRUE(bank.jump0[0].ready()) << "the hop first";
  int turns = 0;
  while (bank.MakeNext()) ++turns;
  EXPECT_EQ(turns, static_cast<int>(bank.All().size()) - 2) << "one clip a call, none made twice";
  EXPECT_EQ(SoundBank::clipsMade(), static_cast<int>(bank.All().size()));
  EXPECT_FALSE(bank.musicA.coming());
  EXPECT_TRUE(bank.musicB.ready());
  EXPECT_FALSE(bank.MakeNext());
}

TEST(SoundBank, EveryClipIsMadeAndStartsAndEndsQuietly) {
  const SoundBank& bank = SoundBank::Get();
  bank.MakeAll();
  for (const AudioClip* c : bank.All()) {
    SCOPED_TRACE(c->name);
    ASSERT_FALSE(c->samples.empty());
    EXPECT_NEAR(c->length, static_cast<float>(c->samples.size()) / SoundBank::kRate, 1e-4);
    EXPECT_GT(Rms(*c), 0.01) << "not silent";
    int peak = 0;
    for (int16_t v : c->samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 32767) << "never clipped";
    if (c == &bank.musicA || c == &bank.musicB || c == &bank.videoBreak) continue;  // loops
    // An effect ends at silence, so cutting it off or starting another on its source makes no click.
    EXPECT_LT(std::abs(c->samples.back()), 300);
  }
}

TEST(SoundBank, TheMusicLoopsJoinWithoutAStep) {
  const SoundBank& bank = SoundBank::Get();
  bank.MakeAll();
  for (const AudioClip* c : {&bank.musicA, &bank.musicB, &bank.videoBreak}) {
    SCOPED_TRACE(c->name);
    // The largest step anywhere in the loop, against the step from its last sample to its first.
    int largest = 0;
    for (size_t i = 1; i < c->samples.size(); ++i)
      largest = std::max(largest, std::abs(c->samples[i] - c->samples[i - 1]));
    const int join = std::abs(c->samples.front() - c->samples.back());
    EXPECT_LT(join, largest / 4);
    if (c != &bank.videoBreak) EXPECT_GT(c->length, 15.0f) << "eight bars, long enough not to wear out";
  }
}

TEST(SoundBank, TheDetectorFindsTheMusicsBeats) {
  const SoundBank& bank = SoundBank::Get();
  bank.MakeAll();
  struct Case {
    const AudioClip* clip;
    const std::vector<float>* beats;
  };
  for (Case c : {Case{&bank.musicA, &bank.musicABeats}, Case{&bank.musicB, &bank.musicBBeats}}) {
    SCOPED_TRACE(c.clip->name);
    std::vector<float> x(c.clip->samples.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = c.clip->samples[i] / 32768.0f;
    OnsetDetector d;
    std::vector<double> found;
    d.Feed(x.data(), static_cast<int>(x.size()), [&](uint64_t p) { found.push_back(static_cast<double>(p) / SoundBank::kRate); });
    // Every beat is found within 20 ms; at most a quarter as many other beats (accented notes) besides.
    int hits = 0;
    for (float k : *c.beats) {
      bool hit = false;
      for (double f : found)
        if (std::abs(f - k) < 0.020) {
          hit = true;
          break;
        }
      hits += hit;
      if (!hit) {
        std::string near;
        for (double f : found)
          if (std::abs(f - k) < 0.7) near += " " + std::to_string(f);
        ADD_FAILURE() << "no beat found at " << k << " s; found near it:" << near;
      }
    }
    EXPECT_EQ(hits, static_cast<int>(c.beats->size()));
    EXPECT_LE(found.size(), c.beats->size() * 5 / 4);
  }
}

/// In-place radix-2 FFT (n a power of two).
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wn = 1;
      for (size_t k = 0; k < len / 2; ++k, wn *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

/// Where a clip's energy lies: the share below 250 Hz (where a phone's speaker gives almost nothing),
/// the median of the spectral centroids of its 93 ms windows, and its RMS.
struct Spectrum {
  double below250 = 0, medianCentroid = 0, rms = 0;
  double aWeightedDb = 0;  ///< loudness as the ear weighs it (A-weighting), dB of full scale
};

/// The A-weighting curve's gain (power) at `hz`.
double AWeight(double hz) {
  const double f2 = hz * hz;
  const double ra = 12194.0 * 12194.0 * f2 * f2 /
                    ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
  return ra * ra * std::pow(10.0, 2.0 / 10);  // +2 dB: 0 dB at 1 kHz
}
Spectrum Analyse(const AudioClip& c) {
  constexpr size_t kWindow = 4096;
  const double binHz = static_cast<double>(c.sampleRate) / kWindow;
  double low = 0, all = 0, weighted = 0;
  size_t windows = 0;
  std::vector<double> centroids;
  std::vector<std::complex<double>> a(kWindow);
  for (size_t start = 0; start + kWindow <= c.samples.size(); start += kWindow / 2) {
    for (size_t i = 0; i < kWindow; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kWindow);
      a[i] = hann * c.samples[start + i] / 32768.0;
    }
    Fft(a);
    double e = 0, byHz = 0;
    for (size_t k = 1; k < kWindow / 2; ++k) {
      const double p = std::norm(a[k]), hz = static_cast<double>(k) * binHz;
      e += p;
      byHz += p * hz;
      weighted += p * AWeight(hz);
      if (hz < 250) low += p;
    }
    all += e;
    ++windows;
    if (e > 0) centroids.push_back(byHz / e);
  }
  Spectrum s;
  s.below250 = all > 0 ? low / all : 0;
  std::sort(centroids.begin(), centroids.end());
  s.medianCentroid = centroids.empty() ? 0 : centroids[centroids.size() / 2];
  s.rms = Rms(c);
  // Parseval with the Hann window's power (3/8) and both halves of the spectrum.
  const double meanSquare = 2 * weighted / (static_cast<double>(windows) * kWindow * kWindow * 0.375);
  s.aWeightedDb = 10 * std::log10(meanSquare);
  return s;
}

// The music carries on a phone's small speaker: most of its energy above what such a speaker cannot
// play (below about 250 Hz), and its spectral centroid where melody and chords are heard. Voiced so, it
// is no quieter to the ear than when 88% of its energy lay below 250 Hz (-26.5 and -27.6 dBFS
// A-weighted), and at most a few dB louder (its loudest moments, against which the effects are
// levelled, stay where they were).
TEST(SoundBank, TheMusicCarriesOnASmallSpeaker) {
  const SoundBank& bank = SoundBank::Get();
  const struct {
    const AudioClip* clip;
    double loudnessDb;
  } cases[] = {{&bank.musicA, -26.5}, {&bank.musicB, -27.6}};
  for (const auto& [c, loudness] : cases) {
    SCOPED_TRACE(c->name);
    c->Make();
    const Spectrum s = Analyse(*c);
    EXPECT_GT(s.aWeightedDb, loudness - 1.0);
    EXPECT_LT(s.aWeightedDb, loudness + 3.5);
    std::printf("%s: %.0f%% of the energy below 250 Hz, median spectral centroid %.0f Hz, RMS %.3f, A-weighted %.1f dBFS\n",
                c->name.c_str(), s.below250 * 100, s.medianCentroid, s.rms, s.aWeightedDb);
    EXPECT_LT(s.below250, 0.5);
    EXPECT_GT(s.medianCentroid, 700);
  }
}

}  // namespace
}  // namespace hm
