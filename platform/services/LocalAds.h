// The ad service a desktop player can use: no network, the game itself shows the break. Each placement
// ("rewardedVideo", "video") becomes ready after a short load and, once shown, is not ready again until
// it has loaded anew. A show is a break of a few seconds that the game draws over itself while the game
// stands still underneath (see AdBreak); a rewarded break may be skipped. The break's clock is the
// frame loop's (Advance), so what happens is a function of the frames, never of the wall clock.
// The setting: on; off (never ready); fail (ready, but every show fails).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/services/AdService.h"

namespace hm {

class LocalAds final : public AdService {
 public:
  enum class Setting { On, Off, Fail };

  /// Seconds a placement takes to load, at the start and after each show.
  static constexpr float kLoadSeconds = 1.5f;
  /// Seconds a break lasts: a rewarded one, an interstitial one.
  static constexpr float kRewardedSeconds = 5;
  static constexpr float kVideoSeconds = 3;
  /// Seconds into a rewarded break from which it may be skipped.
  static constexpr float kSkipAfter = 1;

  explicit LocalAds(Setting setting = Setting::On) : setting_(setting) { loadLeft_.fill(kLoadSeconds); }

  bool IsReady(std::string_view placement) override;
  /// Starts the break (or fails, on the next frame, when it cannot).
  void Show(std::string_view placement, std::function<void(AdResult)> done) override;

  /// Moves the loads and a running break on by `seconds` of the frame loop's unscaled time; a break that
  /// has run its length reports Finished.
  void Advance(float seconds);
  /// Ends a rewarded break early (its skip button), reporting Skipped; false when it cannot be skipped
  /// (nothing showing, an interstitial, or too soon).
  bool Skip();

  bool Showing() const { return showing_ >= 0; }
  /// The placement of the running break ("" when none).
  std::string_view ShowingPlacement() const;
  bool ShowingRewarded() const { return showing_ == 0; }
  /// Seconds left of the running break.
  float Remaining() const;
  bool CanSkip() const { return ShowingRewarded() && elapsed_ >= kSkipAfter; }

  Setting setting() const { return setting_; }
  /// "on", "off", "fail".
  static const char* SettingName(Setting setting);
  /// Seconds each placement ("rewardedVideo", "video") has left to load (<= 0: loaded). A run begun in
  /// a scene that has been playing a while starts from what the runs before left, and a replay of it on
  /// a fresh scene sets them alike; set only while no break runs, and kept within [-kLoadSeconds,
  /// kLoadSeconds] (a value that is not a number loads afresh).
  std::array<float, 2> loads() const { return loadLeft_; }
  void SetLoads(std::array<float, 2> loads);
  static std::optional<Setting> ParseSetting(std::string_view text);
  /// The installed ad service when it is this kind (what draws the break asks).
  static LocalAds* Installed();

 private:
  /// 0: "rewardedVideo", 1: "video", -1: neither.
  static int Index(std::string_view placement);
  void End(AdResult result);

  Setting setting_;
  std::array<float, 2> loadLeft_{};  // <= 0: loaded; a shown placement waits at kUnloaded until the break ends
  int showing_ = -1;
  float elapsed_ = 0, length_ = 0;
  std::function<void(AdResult)> done_;
};

}  // namespace hm
