#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace hm {

int RateLimiter::Take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxKeys && !buckets_.count(key)) Forget(now);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double earned = std::chrono::duration<double>(now - b.at).count() * perSecond_;
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, earned));
    b.at = std::max(b.at, now);
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  if (perSecond_ <= 0) return 3600;
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

void RateLimiter::Forget(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    const double earned = std::chrono::duration<double>(now - it->second.at).count() * perSecond_;
    if (it->second.tokens + earned >= burst_) it = buckets_.erase(it);
    else ++it;
  }
  // Everyone still spending: the map stays bounded all the same, and forgotten keys start full again.
  if (buckets_.size() >= kMaxKeys) buckets_.clear();
}

}  // namespace hm
