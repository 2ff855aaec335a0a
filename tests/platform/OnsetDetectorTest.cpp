#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/OnsetDetector.h"

namespace hm {
namespace {

constexpr int kRate = 44100;

std::vector<double> Beats(const std::vector<float>& x) {
  OnsetDetector d;
  std::vector<double> out;
  d.Feed(x.data(), static_cast<int>(x.size()), [&](uint64_t pos) { out.push_back(static_cast<double>(pos) / kRate); });
  return out;
}

/// Deterministic white noise in [-amp, amp].
std::vector<float> Noise(double seconds, float amp) {
  std::vector<float> x(static_cast<size_t>(seconds * kRate));
  uint32_t s = 12345;
  for (float& v : x) {
    s = s * 1664525u + 1013904223u;
    v = amp * (static_cast<float>(s >> 8) / 8388608.0f - 1);
  }
  return x;
}

/// Clicks (a short decaying burst) every `period` seconds from `first`, over `bed`.
std::vector<float> ClickTrack(std::vector<float> bed, double first, double period, float amp, std::vector<double>& at) {
  for (double t = first; t < static_cast<double>(bed.size()) / kRate - 0.05; t += period) {
    at.push_back(t);
    const auto i0 = static_cast<size_t>(std::lround(t * kRate));
    for (size_t k = 0; k < 800; ++k) bed[i0 + k] += amp * std::exp(-static_cast<float>(k) / 120) * std::sin(static_cast<float>(k) * 0.5f);
  }
  return bed;
}

TEST(OnsetDetector, FindsEveryClickWithinTwentyMilliseconds) {
  struct Case {
    const char* name;
    std::vector<float> bed;
    double first, period;
    float amp;
  };
  Case cases[] = {
      {"120 bpm on silence", std::vector<float>(kRate * 8, 0.0f), 0.25, 0.5, 0.8f},
      {"97 bpm, quiet clicks, odd offset", std::vector<float>(kRate * 8, 0.0f), 0.1234, 60.0 / 97, 0.05f},
      {"160 bpm over steady noise", Noise(8, 0.05f), 0.5, 60.0 / 160, 0.8f},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> at;
    std::vector<double> found = Beats(ClickTrack(c.bed, c.first, c.period, c.amp, at));
    // Noise that starts at once is a sound rising out of silence: the one beat before the clicks.
    if (!found.empty() && found[0] < 0.01) found.erase(found.begin());
    ASSERT_EQ(found.size(), at.size());
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(found[i], at[i], 0.020) << i;
  }
}

/// Beats after the first hop: a sound that is there from the first sample rises out of silence there.
std::vector<double> BeatsOnceGoing(const std::vector<float>& x) {
  std::vector<double> b = Beats(x);
  if (!b.empty() && b[0] == 0) b.erase(b.begin());
  return b;
}

TEST(OnsetDetector, HearsNoBeatInSilenceOrSteadyNoise) {
  EXPECT_TRUE(Beats(std::vector<float>(kRate * 10, 0.0f)).empty());
  // Noise from below the silence floor to full scale, and a steady tone.
  for (float amp : {0.001f, 0.05f, 0.5f, 1.0f}) EXPECT_TRUE(BeatsOnceGoing(Noise(10, amp)).empty()) << amp;
  std::vector<float> tone(kRate * 10);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  EXPECT_TRUE(BeatsOnceGoing(tone).empty());
}

TEST(OnsetDetector, FedInPiecesItFindsTheSameBeats) {
  std::vector<double> at;
  const std::vector<float> x = ClickTrack(Noise(4, 0.02f), 0.2, 0.4, 0.6f, at);
  const std::vector<double> whole = Beats(x);
  OnsetDetector d;
  std::vector<double> pieces;
  for (size_t i = 0; i < x.size(); i += 735)  // a 60 Hz frame's worth at a time
    d.Feed(x.data() + i, static_cast<int>(std::min<size_t>(735, x.size() - i)),
           [&](uint64_t pos) { pieces.push_back(static_cast<double>(pos) / kRate); });
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(whole.size(), at.size());
}

}  // namespace
}  // namespace hm
