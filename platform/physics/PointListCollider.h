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
  /// Room for `count` points and the shapes between them, so replacing the points with up to that many
  /// later allocates nothing (a staircase that grows and is trimmed as it goes).
  void Reserve(size_t count) {
    points_.reserve(count);
    ReserveShapes(count);
  }

 protected:
  PointListCollider() = default;
  PointListCollider(const PointListCollider& other) : Collider(other), points_(other.points_) {
    ReserveShapes(points_.size());
  }
  std::vector<Vec2> points_;
};

}  // namespace hm
