/*
 * Rotate() draws a whole-number angle, applies it and keeps it for angle().
 */
#include "fx/Sun.h"

#include "platform/Random.h"
#include "platform/Transform.h"

namespace hm {

void Sun::Rotate() {
  angle_ = static_cast<float>(Random::Range(0, 360));
  transform().SetRotation(angle_);
}

}  // namespace hm
