// A convex polygon collider from SetPoints(localPoints): 3 to 8 points (a concave outline gives its convex
// hull; points past 8 are dropped).
#pragma once

#include "platform/physics/PointListCollider.h"

namespace hm {

class PolygonCollider : public Behaviour<PolygonCollider, PointListCollider> {
 public:
  using PointListCollider::points;
  using PointListCollider::SetPoints;

 protected:
  void BuildShapes(ShapeSink& sink) const override;
};

}  // namespace hm
