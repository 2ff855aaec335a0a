#include "ReplayBudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hm {

ReplayBudget::Bucket& ReplayBudget::Find(const std::string& key, Clock::time_point now) {
  if (buckets_.size() >= kMaxKeys && !buckets_.count(key)) Forget(now);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double earned = std::chrono::duration<double>(now - b.at).count() * perSecond_;
    b.seconds = std::min(burst_, b.seconds + std::max(0.0, earned));
    b.at = std::max(b.at, now);
  }
  return b;
}

int ReplayBudget::Reserve(const std::string& key, double estimate, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Bucket& b = Find(key, now);
  if (b.seconds > 0) {
    b.seconds -= std::max(0.0, estimate);
    return 0;
  }
  if (perSecond_ <= 0) return 3600;
  // Back in credit once the debt is earned back (a hair more, so that the next try finds it so).
  return std::max(1, static_cast<int>(std::ceil((-b.seconds + 1e-3) / perSecond_)));
}

void ReplayBudget::Settle(const std::string& key, double estimate, double used, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Bucket& b = Find(key, now);
  b.seconds = std::min(burst_, b.seconds + std::max(0.0, estimate) - std::max(0.0, used));
}

double ReplayBudget::Left(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  return Find(key, now).seconds;
}

void ReplayBudget::Forget(Clock::time_point now) {
  // Keys in debt are never forgotten first: dropping one would forgive it. The half with the most credit
  // goes (full buckets are the same as none).
  std::vector<std::pair<double, const std::string*>> level;
  level.reserve(buckets_.size());
  for (const auto& [key, b] : buckets_)
    level.emplace_back(b.seconds + std::chrono::duration<double>(now - b.at).count() * perSecond_, &key);
  const size_t keep = level.size() / 2;
  std::nth_element(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(keep), level.end());
  std::vector<std::string> drop;
  for (size_t i = keep; i < level.size(); ++i) drop.push_back(*level[i].second);
  for (const auto& key : drop) buckets_.erase(key);
}

}  // namespace hm
