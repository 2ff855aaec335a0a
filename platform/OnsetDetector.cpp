#include "platform/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace hm {

OnsetDetector::OnsetDetector(const Settings& s) : settings_(s) {
  minHops_ = static_cast<int>(std::ceil(s.minInterval * static_cast<float>(s.sampleRate) / static_cast<float>(s.hop)));
}

void OnsetDetector::Reset() {
  history_.fill(0);
  historyCount_ = historyNext_ = filled_ = 0;
  acc_ = 0;
  hopStart_ = 0;
  lastBeatHop_ = -1000000;
  hopIndex_ = 0;
}

bool OnsetDetector::EndHop() {
  const float e = static_cast<float>(acc_ / settings_.hop);
  float mean = 0;
  for (int i = 0; i < historyCount_; ++i) mean += history_[static_cast<size_t>(i)];
  mean = historyCount_ > 0 ? mean / static_cast<float>(historyCount_) : 0;
  // Against the recent past only, floored, so a rise out of silence counts and a rise within noise must
  // stand well clear of the noise itself.
  const bool beat = e > settings_.floor && e > settings_.ratio * std::max(mean, settings_.floor * 0.25f) &&
                    hopIndex_ - lastBeatHop_ >= minHops_;
  if (beat) lastBeatHop_ = hopIndex_;
  history_[static_cast<size_t>(historyNext_)] = e;
  historyNext_ = (historyNext_ + 1) % kHistory;
  if (historyCount_ < kHistory) ++historyCount_;
  ++hopIndex_;
  return beat;
}

}  // namespace hm
