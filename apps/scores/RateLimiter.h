// Token buckets by key (a player's name, an address): each key may spend `burst` requests at once and
// earns `perSecond` back. The table is bounded: when full, the half of the keys with the most tokens
// left is forgotten (they start full again), so a flood of new addresses cannot grow it, nor free a key
// that is spending hard. Times are passed in, so tests need no clock.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hm {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

  /// Spends one request of `key` at `now`: 0 when allowed, else the seconds (rounded up, at least 1)
  /// until one will be.
  int Take(const std::string& key, Clock::time_point now);

  /// Keys kept at most.
  static constexpr size_t kMaxKeys = 100000;

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  void Forget(Clock::time_point now);

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace hm
