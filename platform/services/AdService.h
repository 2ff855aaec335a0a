// The rewarded-video ad service as the game sees it: readiness and show by placement name, and one
// result per show. Which provider answers (the local one drawn by the game, the browser's, a scripted one
// for headless runs and replays) is chosen by the app that installs it.
#pragma once

#include <functional>
#include <string_view>

namespace hm {

enum class AdResult { Failed, Skipped, Finished };

class AdService {
 public:
  virtual ~AdService() = default;

  /// A video for `placement` ("rewardedVideo", "video") can be shown now.
  virtual bool IsReady(std::string_view placement) = 0;
  /// Shows one; `done` receives the result exactly once, on the main thread (through ServiceCalls, never
  /// from inside this call). A show that cannot start reports Failed.
  virtual void Show(std::string_view placement, std::function<void(AdResult)> done) = 0;

  /// The installed provider; never null (a provider that is never ready until one is installed).
  static AdService& Current();
  /// Installs `service` (not owned; null goes back to the never-ready provider).
  static void Install(AdService* service);
};

}  // namespace hm
