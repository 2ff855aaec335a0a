// The rewarded videos' side that obstacles ask about. The ad service and its offers come with the
// services; until a controller is in the scene, `instance` is null and no video is ready, so no tap or
// spider is of the video kind.
#pragma once

namespace hm {

class AdsController {
 public:
  static inline AdsController* instance = nullptr;
  virtual ~AdsController() = default;

  /// A rewarded video can be shown now: the condition of a video tap and a video spider.
  virtual bool SpiderAdReady() const = 0;
  /// The offer that follows a video spider eating the box.
  virtual void ExtraAd() = 0;

  /// Whether a controller exists and has a video ready.
  static bool VideoReady() { return instance && instance->SpiderAdReady(); }
};

}  // namespace hm
