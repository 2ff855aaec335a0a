// The browser's ad breaks (WebAds) as the game's ad service: a rewarded video is asked of the page's
// provider whenever none is on offer (at most every few seconds), interstitials go straight to it, and
// each result reaches the game through ServiceCalls. The page holds the game's frames while a video plays.
#pragma once

#include <functional>
#include <string_view>

#include "platform/services/AdService.h"

namespace hm {

class WebAdService final : public AdService {
 public:
  /// Seconds between requests for a rewarded video while none is on offer.
  static constexpr double kRequestEvery = 5;

  bool IsReady(std::string_view placement) override;
  void Show(std::string_view placement, std::function<void(AdResult)> done) override;

 private:
  double lastRequestMs_ = -1e18;
};

}  // namespace hm
