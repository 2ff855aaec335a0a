#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
  ASSERT_EQ(SoundBank::clipsMade(), 0);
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
    for (float k : *c.beats)
      for (double f : found)
        if (std::abs(f - k) < 0.020) {
          ++hits;
          break;
        }
    EXPECT_EQ(hits, static_cast<int>(c.beats->size()));
    EXPECT_LE(found.size(), c.beats->size() * 5 / 4);
  }
}

}  // namespace
}  // namespace hm
