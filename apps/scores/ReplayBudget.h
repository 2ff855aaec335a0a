// Replay CPU time by key (a player, an address): each key may spend `burst` CPU seconds of replaying at
// once and earns `perSecond` back. A run is let in only while its key is in credit; it is charged an
// estimate at once (so runs sent together cannot all pass on the same credit) and settled with the CPU
// seconds its worker really used once its replay is done. A run that costs more than the credit left
// puts the key in debt, so an idle or endless recording costs its sender the time it held a worker.
// The table is bounded like RateLimiter's. Times are passed in, so tests need no clock.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hm {

class ReplayBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ReplayBudget(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

  /// Lets a run of `key` in at `now`, charging `estimate` CPU seconds: 0 when in credit, else the seconds
  /// (rounded up, at least 1) until it will be, and nothing charged.
  int Reserve(const std::string& key, double estimate, Clock::time_point now);
  /// The run Reserve let in used `used` CPU seconds where `estimate` was charged (used 0: a refund).
  void Settle(const std::string& key, double estimate, double used, Clock::time_point now);
  /// The CPU seconds `key` has left at `now` (negative: in debt).
  double Left(const std::string& key, Clock::time_point now);

  static constexpr size_t kMaxKeys = 100000;

 private:
  struct Bucket {
    double seconds;
    Clock::time_point at;
  };
  Bucket& Find(const std::string& key, Clock::time_point now);
  void Forget(Clock::time_point now);

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace hm
