// A rectangle collider.
#pragma once

#include "platform/physics/Collider.h"

namespace hm {

class BoxCollider : public Behaviour<BoxCollider, Collider> {
 public:
  /// Width and height in local units (scaled by the object's scale).
  Vec2 size{1, 1};
  /// Centre in local space.
  Vec2 offset{};

  void SetSize(Vec2 s) { size = s; MarkShapeChanged(); }
  void SetOffset(Vec2 o) { offset = o; MarkShapeChanged(); }

 protected:
  void BuildShapes(ShapeSink& sink) const override;
};

}  // namespace hm
