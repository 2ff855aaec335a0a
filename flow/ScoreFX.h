// Makes the score label jump when a point is scored and ease back to its rest scale.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class ScoreFX : public Behaviour<ScoreFX> {
 public:
  /// The transform that pulses (the score label).
  Ref<Transform> thisT;
  /// How fast the label shrinks back, per unscaled second.
  float scaleSpeed = 5;

  void Start() override;
  void Update() override;

  /// Rest scale + `amount`, at once.
  void ScaleUp(Vec3 amount);

 private:
  Vec3 initScale_{1, 1, 1};
};

}  // namespace hm
