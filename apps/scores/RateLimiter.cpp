#include "RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hm {

int RateLimiter::Take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxKeys && !buckets_.count(key)) Forget(now);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double earned = std::chrono::duration<double>(now - b.at).count() * perSecond_;
    // The cap stops an idle key from saving more than one burst, and a `now` before the stored
    // time earns nothing.
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, earned));
    b.at = std::max(b.at, now);
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  if (perSecond_ <= 0) return 3600;
  // With 0.25 tokens left and 0.5 earned a second, 0.75 / 0.5 = 1.5 is answered as 2.
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

void RateLimiter::Forget(Clock::time_point now) {
  // Drop the half of the keys with the most tokens: full buckets first, the keys spending hardest last.
  ForgetFullestHalf(buckets_, [&](const Bucket& b) {
    return b.tokens + std::chrono::duration<double>(now - b.at).count() * perSecond_;
  });
}

}  // namespace hm
