#include "platform/physics/PolygonCollider.h"

namespace hm {

void PolygonCollider::SetPoints(std::span<const Vec2> localPoints) {
  points_.assign(localPoints.begin(), localPoints.end());
  MarkShapeChanged();
}

void PolygonCollider::BuildShapes(ShapeSink& sink) const {
  if (points_.size() >= 3) sink.Polygon(points_);
}

}  // namespace hm
