// Tilts a decoration with the box's climb: while the box rises under control, the object leans by its
// vertical speed times `tiltAmount`; otherwise it stays as it is.
#pragma once

#include "platform/Component.h"

namespace hm {

class FaceVelocity : public Behaviour<FaceVelocity> {
 public:
  float tiltAmount = 0;
  void Update() override;

 private:
  float angleZ_ = 0;
};

}  // namespace hm
