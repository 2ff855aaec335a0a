// Line tessellation shared by strokes (at build time) and polyline renderers (every frame, no allocation).
#pragma once

namespace hm {

template <class EmitVertex, class EmitTriangle>
int TessellateLine(std::span<const Vec2> points, float width, bool closed, EmitVertex&& vertex,
                   EmitTriangle&& triangle, float miterLimit) {
  const int n = static_cast<int>(points.size());
  if (n < 2) return 0;
  const float half = width * 0.5f;
  auto at = [&](int i) { return points[static_cast<size_t>((i % n + n) % n)]; };
  auto normal = [](Vec2 d) { return Vec2{-d.y, d.x}; };
  int emitted = 0;
  for (int i = 0; i < n; ++i) {
    Vec2 p = at(i);
    bool first = !closed && i == 0, last = !closed && i == n - 1;
    Vec2 dIn = first ? (at(1) - p).Normalized() : (p - at(i - 1)).Normalized();
    Vec2 dOut = last ? (p - at(n - 2)).Normalized() : (at(i + 1) - p).Normalized();
    Vec2 nIn = normal(dIn), nOut = normal(dOut);
    Vec2 m = (nIn + nOut).Normalized();
    if (m.SqrLength() == 0) m = nIn;  // a full turn back: square it off
    float cosHalf = Dot(m, nIn);
    float len = cosHalf > 1e-3f ? half / cosHalf : half * miterLimit;
    if (len > half * miterLimit) len = half * miterLimit;
    vertex(p + m * len);
    vertex(p - m * len);
    emitted += 2;
  }
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    int a = 2 * i, b = 2 * ((i + 1) % n);
    triangle(a, a + 1, b);
    triangle(b, a + 1, b + 1);
  }
  return emitted;
}

}  // namespace hm
