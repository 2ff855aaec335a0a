/*
 * Plays the part of an ad provider with a load countdown per placement and at most one running
 * break. Show starts the break and keeps its callback; Advance runs the clocks and calls End when
 * the time is up, and Skip can reach End sooner. showing_ indexes both the names and the loads,
 * with -1 for no break.
 */
#include "platform/services/LocalAds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services/ServiceCalls.h"

namespace hm {

namespace {
constexpr std::string_view kNames[] = {"rewardedVideo", "video"};
/// A shown placement, not loading until its break is over.
constexpr float kUnloaded = 1e9f;

void Report(std::function<void(AdResult)> done, AdResult result) {
  if (done) ServiceCalls::Post([done = std::move(done), result] { done(result); });
}
}  // namespace

int LocalAds::Index(std::string_view placement) {
  for (int i = 0; i < 2; ++i)
    if (placement == kNames[i]) return i;
  return -1;
}

bool LocalAds::IsReady(std::string_view placement) {
  const int i = Index(placement);
  return setting_ != Setting::Off && i >= 0 && loadLeft_[static_cast<size_t>(i)] <= 0;
}

void LocalAds::Show(std::string_view placement, std::function<void(AdResult)> done) {
  const int i = Index(placement);
  // Unknown names are not ready either, so past this point i is a valid index.
  if (!IsReady(placement) || Showing()) {
    Report(std::move(done), AdResult::Failed);
    return;
  }
  if (setting_ == Setting::Fail) {
    loadLeft_[static_cast<size_t>(i)] = kLoadSeconds;  // a failed show is used up like a shown one
    Report(std::move(done), AdResult::Failed);
    return;
  }
  showing_ = i;
  elapsed_ = 0;
  length_ = i == 0 ? kRewardedSeconds : kVideoSeconds;
  done_ = std::move(done);
  loadLeft_[static_cast<size_t>(i)] = kUnloaded;
}

void LocalAds::Advance(float seconds) {
  seconds = std::max(seconds, 0.0f);
  // The showing placement is passed over, so it keeps kUnloaded until End. A load may finish below
  // zero: 1.0 left and a step of 1.5 gives -0.5, which counts as loaded.
  for (size_t i = 0; i < loadLeft_.size(); ++i)
    if (static_cast<int>(i) != showing_ && loadLeft_[i] > 0) loadLeft_[i] -= seconds;
  if (!Showing()) return;
  elapsed_ += seconds;
  if (elapsed_ >= length_) End(AdResult::Finished);
}

bool LocalAds::Skip() {
  if (!CanSkip()) return false;
  End(AdResult::Skipped);
  return true;
}

void LocalAds::End(AdResult result) {
  // Must come before showing_ is reset, as that is the index.
  loadLeft_[static_cast<size_t>(showing_)] = kLoadSeconds;  // the next video starts loading now
  showing_ = -1;
  Report(std::move(done_), result);
  // A moved-from std::function has no specified content, so it is emptied explicitly.
  done_ = nullptr;
}

std::string_view LocalAds::ShowingPlacement() const {
  return Showing() ? kNames[static_cast<size_t>(showing_)] : std::string_view();
}

float LocalAds::Remaining() const { return Showing() ? std::max(length_ - elapsed_, 0.0f) : 0.0f; }

std::optional<LocalAds::Setting> LocalAds::ParseSetting(std::string_view text) {
  if (text == "on") return Setting::On;
  if (text == "off") return Setting::Off;
  if (text == "fail") return Setting::Fail;
  return std::nullopt;
}

const char* LocalAds::SettingName(Setting setting) {
  switch (setting) {
    case Setting::On: return "on";
    case Setting::Off: return "off";
    case Setting::Fail: return "fail";
  }
  return "on";
}

void LocalAds::SetLoads(std::array<float, 2> loads) {
  if (Showing()) return;
  // NaN is tested first because clamp would let it through. A kUnloaded taken from loads() during
  // a break is cut to kLoadSeconds.
  for (size_t i = 0; i < loads.size(); ++i)
    loadLeft_[i] = std::isnan(loads[i]) ? kLoadSeconds : std::clamp(loads[i], -kLoadSeconds, kLoadSeconds);
}

LocalAds* LocalAds::Installed() { return dynamic_cast<LocalAds*>(&AdService::Current()); }

}  // namespace hm
