// Videos in a page through the ad-break API that web games use: adBreak({type, name, beforeAd, afterAd,
// beforeReward, adDismissed, adViewed, adBreakDone}). The placement "rewardedVideo" is a reward break
// (ready once the provider has offered one through beforeReward), any other ("video") an interstitial
// one. The page brings the local provider (ads-local.js) when no ad script defines adBreak. While a video
// plays the game holds its frames.
#pragma once

#include <string>

namespace hm {

class WebAds {
 public:
  WebAds() = delete;
  enum class Result { Finished, Skipped, Failed };
  static constexpr const char* kRewarded = "rewardedVideo";

  /// Asks the provider to hold a rewarded video ready (the answer comes later, from the browser).
  static void Request(const std::string& placement);
  /// A video for `placement` can be shown now.
  static bool IsReady(const std::string& placement);
  /// Shows it; `done` (may be null) gets the outcome. False (and no call) when none is ready or one plays.
  static bool Show(const std::string& placement, void (*done)(Result));
  /// Between the provider's beforeAd and afterAd.
  static bool playing();
  /// The outcome of the last video shown (Failed before any), for the page's tests.
  static Result last();

  // Called by the page's script (not for game code).
  static void Offered();
  static void Before();
  static void After();
  static void Outcome(int result);
  static void Done(int result);
};

}  // namespace hm
