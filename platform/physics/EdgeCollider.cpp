#include "platform/physics/EdgeCollider.h"

#include <cmath>

namespace hm {

void EdgeCollider::BuildShapes(ShapeSink& sink) const {
  // Collinear runs become one segment: an inner vertex on a straight line is where a sliding box would
  // catch on the next segment's end.
  const size_t n = points_.size();
  if (n < 2) return;
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) {
    if (i + 1 < n) {
      Vec2 a = points_[i] - points_[start], b = points_[i + 1] - points_[i];
      if (a.SqrLength() == 0 || b.SqrLength() == 0) continue;  // repeated points add nothing
      float cross = a.x * b.y - a.y * b.x;
      bool straight = std::fabs(cross) <= 1e-6f * a.Length() * b.Length() && Dot(a, b) > 0;
      if (straight) continue;
    }
    if (points_[i] != points_[start]) sink.Edge(points_[start], points_[i]);
    start = i;
  }
}

}  // namespace hm
