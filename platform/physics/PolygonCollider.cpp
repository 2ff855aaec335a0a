/*
 * Hands the stored points to the sink as one polygon, or builds no shape when there are fewer than
 * three.
 */
#include "platform/physics/PolygonCollider.h"

namespace hm {

void PolygonCollider::BuildShapes(ShapeSink& sink) const {
  if (points_.size() >= 3) sink.Polygon(points_);
}

}  // namespace hm
