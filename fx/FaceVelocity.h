// Tilts a decoration with the box's climb: while the box rises under control, the object leans by its
// vertical speed times `tiltAmount`; otherwise it keeps its lean, or, with a `settleSpeed`, eases back
// upright (a short tap cuts the rise before the lean could shrink with it, and would leave it leaning).
#pragma once

#include "platform/Component.h"

namespace hm {

class FaceVelocity : public Behaviour<FaceVelocity> {
 public:
  /// Degrees of lean per unit/s of rise.
  float tiltAmount = 0;
  /// How fast the lean eases back while the box is not rising under control, 1/s (0: it stays).
  float settleSpeed = 0;
  void Update() override;

 private:
  float angleZ_ = 0;
};

}  // namespace hm
