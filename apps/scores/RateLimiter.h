// Token buckets by key (a player's name, an address): each key may spend `burst` requests at once and
// earns `perSecond` back. The table is bounded: when full, the half of the keys with the most tokens
// left is forgotten (they start full again), so a flood of new addresses cannot grow it, nor free a key
// that is spending hard. Times are passed in, so tests need no clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

  /// Forgets the half of `buckets` (a table of these or ReplayBudget's) whose `level` of what is left is
  /// highest: full buckets are the same as none, and the keys spending hardest stay.
  template <class Buckets, class Level>
  static void ForgetFullestHalf(Buckets& buckets, Level level) {
    std::vector<std::pair<double, const std::string*>> levels;
    levels.reserve(buckets.size());
    for (const auto& [key, b] : buckets) levels.emplace_back(level(b), &key);
    const size_t keep = levels.size() / 2;
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(keep), levels.end());
    std::vector<std::string> drop;
    for (size_t i = keep; i < levels.size(); ++i) drop.push_back(*levels[i].second);
    for (const auto& key : drop) buckets.erase(key);
  }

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
