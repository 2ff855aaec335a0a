// A polyline collider: two-sided segments between consecutive points, solid from either side (a box lands
// on a tread from above and bumps a riser from the side). The points can be replaced at any time.
#pragma once

#include <span>
#include <vector>

#include "platform/physics/Collider.h"

namespace hm {

class EdgeCollider : public Behaviour<EdgeCollider, Collider> {
 public:
  /// Replaces the polyline. Points are in this object's local space; fewer than two means no shape.
  void SetPoints(std::span<const Vec2> localPoints);
  std::span<const Vec2> points() const { return points_; }

 protected:
  void BuildShapes(ShapeSink& sink) const override;

 private:
  std::vector<Vec2> points_;
};

}  // namespace hm
