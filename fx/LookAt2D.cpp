#include "fx/LookAt2D.h"

#include <cmath>
#include <numbers>

#include "platform/Scene.h"
#include "platform/Transform.h"

namespace hm {

void LookAt2D::Update() {
  if (!thisT || !target) return;
  const Vec3 d = target->position() - thisT->position();
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 0.1f) return;
  // Up (+y) turned by a degrees points at (-sin a, cos a).
  thisT->SetRotation(std::atan2(-d.x, d.y) * 180 / std::numbers::pi_v<float>);
}

void LookAt2D::RemapReferences(const CloneMap& map) {
  thisT.Remap(map);
  target.Remap(map);
}

}  // namespace hm
