// Finds beats in a stream of mono samples: a hop whose energy jumps well above the energy of the hops
// just before it, above a floor, and not too soon after the last beat. Drums and struck notes pass; a
// steady sound (a held note, noise) and silence never do. Samples go in as they are played; beats come
// out as stream positions, so the caller can raise them when they are heard.
#pragma once

#include <array>
#include <cstdint>

namespace hm {

class OnsetDetector {
 public:
  struct Settings {
    int sampleRate = 44100;
    /// Samples per analysed hop (5.8 ms at 44.1 kHz): the beat's time is known to within a hop.
    int hop = 256;
    /// How much louder than the recent average a hop must be (energy ratio; 4 = 6 dB).
    float ratio = 4.0f;
    /// Mean square below which a hop counts as silence (about -50 dBFS).
    float floor = 1e-5f;
    /// Seconds after a beat in which no other is found: a beat's own tail, off-beat hats and fast notes
    /// are not beats (so beats come at most 171 to the minute).
    float minInterval = 0.35f;
  };

  OnsetDetector() : OnsetDetector(Settings{}) {}
  explicit OnsetDetector(const Settings& s);

  /// Feeds samples; calls `onBeat(position)` for each beat found, position in samples since the stream
  /// began (the start of the hop where the sound rises).
  template <class OnBeat>
  void Feed(const float* x, int n, OnBeat&& onBeat) {
    for (int i = 0; i < n; ++i) {
      acc_ += static_cast<double>(x[i]) * x[i];
      if (++filled_ == settings_.hop) {
        if (EndHop()) onBeat(hopStart_);
        hopStart_ += static_cast<uint64_t>(settings_.hop);
        filled_ = 0;
        acc_ = 0;
      }
    }
  }
  void Reset();
  /// Samples fed so far.
  uint64_t position() const { return hopStart_ + static_cast<uint64_t>(filled_); }
  const Settings& settings() const { return settings_; }

 private:
  static constexpr int kHistory = 16;  ///< hops of recent energy (93 ms at the default hop)
  bool EndHop();

  Settings settings_;
  std::array<float, kHistory> history_{};
  int historyCount_ = 0;
  int historyNext_ = 0;
  double acc_ = 0;
  int filled_ = 0;
  uint64_t hopStart_ = 0;
  int64_t lastBeatHop_ = -1000000;
  int64_t hopIndex_ = 0;
  int minHops_ = 0;
};

}  // namespace hm
