// Vector shapes tessellated into sprite meshes: convex polygons, circles and ellipses, rounded
// rectangles and strokes. Shapes are added back to front; a later shape covers an earlier one.
#pragma once

#include <span>

#include "platform/render/Sprite.h"

namespace hm {

class ShapeBuilder {
 public:
  /// A convex polygon, points in order (either winding).
  ShapeBuilder& Polygon(std::span<const Vec2> points, Rgba color);
  ShapeBuilder& Circle(Vec2 center, float radius, Rgba color, int segments = 32);
  ShapeBuilder& Ellipse(Vec2 center, Vec2 radii, Rgba color, int segments = 32);
  /// A rectangle centred on `center`; `radius` rounds its corners (clamped to half the shorter side).
  ShapeBuilder& RoundedRect(Vec2 center, Vec2 size, float radius, Rgba color, int cornerSegments = 6);
  /// A line of `width` through `points`, with mitred joins (bevelled where a miter would be too long).
  ShapeBuilder& Stroke(std::span<const Vec2> points, float width, Rgba color, bool closed = false);
  /// An arc stroke around `center` from `fromDeg` to `toDeg` (counter-clockwise).
  ShapeBuilder& Arc(Vec2 center, float radius, float fromDeg, float toDeg, float width, Rgba color,
                    int segments = 16);

  /// The finished sprite; the builder is left empty.
  Sprite Build();

 private:
  uint16_t Add(Vec2 p, Rgba c);
  Sprite sprite_;
};

/// Writes the triangles of a wide line through `points` into `out` (appending): two vertices per point,
/// mitred joins limited to `miterLimit` half-widths. Shared by strokes and polyline renderers.
/// Returns the number of vertices appended.
template <class EmitVertex, class EmitTriangle>
int TessellateLine(std::span<const Vec2> points, float width, bool closed, EmitVertex&& vertex,
                   EmitTriangle&& triangle, float miterLimit = 2.0f);

}  // namespace hm

#include "platform/render/Shapes.inl"
