// A convex polygon collider: 3 to 8 points (a concave outline gives its convex hull; points past 8 are
// dropped).
#pragma once

#include <span>
#include <vector>

#include "platform/physics/Collider.h"

namespace hm {

class PolygonCollider : public Behaviour<PolygonCollider, Collider> {
 public:
  void SetPoints(std::span<const Vec2> localPoints);
  std::span<const Vec2> points() const { return points_; }

 protected:
  void BuildShapes(ShapeSink& sink) const override;

 private:
  std::vector<Vec2> points_;
};

}  // namespace hm
