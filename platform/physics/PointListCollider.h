// The base of colliders made from a list of local points (edge chains, polygons).
#pragma once

#include <span>
#include <vector>

#include "platform/physics/Collider.h"

namespace hm {

class PointListCollider : public Collider {
 public:
  /// Replaces the points (in this object's local space); the shape is rebuilt before its next use.
  void SetPoints(std::span<const Vec2> localPoints) {
    points_.assign(localPoints.begin(), localPoints.end());
    MarkShapeChanged();
  }
  std::span<const Vec2> points() const { return points_; }

 protected:
  PointListCollider() = default;
  PointListCollider(const PointListCollider&) = default;
  std::vector<Vec2> points_;
};

}  // namespace hm
