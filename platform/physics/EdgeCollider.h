// A polyline collider: two-sided segments between consecutive points, solid from either side (a box lands
// on a tread from above and bumps a riser from the side). The points can be replaced at any time with
// SetPoints(localPoints); points() gives them back as set.
#pragma once

#include "platform/physics/PointListCollider.h"

namespace hm {

class EdgeCollider : public Behaviour<EdgeCollider, PointListCollider> {
 public:
  using PointListCollider::points;
  using PointListCollider::SetPoints;

 protected:
  void BuildShapes(ShapeSink& sink) const override;
};

}  // namespace hm
