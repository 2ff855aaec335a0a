// A circle collider.
#pragma once

#include "platform/physics/Collider.h"

namespace hm {

class CircleCollider : public Behaviour<CircleCollider, Collider> {
 public:
  /// Radius in local units (scaled by the larger of the object's x and y scale).
  float radius = 0.5f;
  /// Centre in local space.
  Vec2 offset{};

  void SetRadius(float r) { radius = r; MarkShapeChanged(); }
  void SetOffset(Vec2 o) { offset = o; MarkShapeChanged(); }

 protected:
  void BuildShapes(ShapeSink& sink) const override;
};

}  // namespace hm
