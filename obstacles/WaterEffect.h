// The water overlay over the whole screen: it rises a fifth of the screen per water drop the box has
// taken in a row, and fades out, at its last level, once the box has dried off.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class UIGroup;
class UIImage;

class WaterEffect : public Behaviour<WaterEffect> {
 public:
  static WaterEffect* instance;

  /// The water; its fill amount is the level.
  Ref<UIImage> waterFX;
  /// The group holding the overlay; its opacity shows or hides it.
  Ref<UIGroup> waterCanvas;
  /// Opacity lost per second while fading out.
  float fadeOutSpeed = 1;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void RemapReferences(const CloneMap& map) override;

  /// Hides the overlay at once (a new run).
  void ResetWater();

 private:
  float waterStep_ = 0.2f;  // fill per drop: five fill the screen
  int hits_ = 0;
};

}  // namespace hm
