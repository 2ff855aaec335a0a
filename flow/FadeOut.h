// Clears an opaque UI group after a delay: the cover over a restart, the shop's coin pop-up.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class UIGroup;

class FadeOut : public Behaviour<FadeOut> {
 public:
  /// The one enabled last (nothing reads it).
  static FadeOut* instance;

  /// The group whose opacity fades.
  Ref<UIGroup> canvasGroup;
  /// Opacity given to the group when the component is enabled.
  float startAlpha = 1;
  /// Fade speed, per second of scaled time.
  float speed = 3;

  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  /// Opaque at once; starts clearing `delay` seconds of unscaled time from now.
  void Fade(float delay);

 private:
  double fadeTime_ = 0;
};

}  // namespace hm
