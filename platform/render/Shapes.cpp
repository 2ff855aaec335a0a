/*
 * Builds a sprite's mesh by appending coloured shapes to one vertex and index list. Only Polygon
 * and Stroke emit triangles; the other shapes compute points and pass them on, Arc to Stroke and
 * the rest to Polygon. Calls can be chained, and Build ends the chain by packing the colours,
 * measuring the bounds and handing the mesh over.
 */
#include "platform/render/Shapes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/render/DrawList.h"

namespace hm {

uint16_t ShapeBuilder::Add(Vec2 p, Rgba c) {
  assert(sprite_.vertices.size() < 65535 && "a sprite mesh holds at most 65535 vertices");
  sprite_.vertices.push_back({p, c});
  return static_cast<uint16_t>(sprite_.vertices.size() - 1);
}

ShapeBuilder& ShapeBuilder::Polygon(std::span<const Vec2> points, Rgba color) {
  if (points.size() < 3) return *this;
  uint16_t first = Add(points[0], color);
  for (size_t i = 1; i < points.size(); ++i) Add(points[i], color);
  // A fan around the first point: five points give (0,1,2), (0,2,3), (0,3,4). It fills the outline
  // correctly when every point is visible from the first, as in a convex shape.
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    sprite_.indices.push_back(first);
    sprite_.indices.push_back(static_cast<uint16_t>(first + i));
    sprite_.indices.push_back(static_cast<uint16_t>(first + i + 1));
  }
  return *this;
}

ShapeBuilder& ShapeBuilder::Ellipse(Vec2 center, Vec2 radii, Rgba color, int segments) {
  std::vector<Vec2> pts;
  segments = std::max(segments, 3);
  // The loop stops short of the full turn, so the first point is not repeated.
  for (int i = 0; i < segments; ++i) {
    float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
    pts.push_back({center.x + radii.x * std::cos(a), center.y + radii.y * std::sin(a)});
  }
  return Polygon(pts, color);
}

ShapeBuilder& ShapeBuilder::Circle(Vec2 center, float radius, Rgba color, int segments) {
  return Ellipse(center, {radius, radius}, color, segments);
}

ShapeBuilder& ShapeBuilder::RoundedRect(Vec2 center, Vec2 size, float radius, Rgba color, int cornerSegments) {
  Vec2 h = size * 0.5f;
  // The radius cannot exceed half the shorter side: a 4 x 2 rectangle with radius 3 gets 1.
  radius = std::clamp(radius, 0.0f, std::min(h.x, h.y));
  if (radius <= 0 || cornerSegments < 1) {
    const Vec2 pts[] = {{center.x - h.x, center.y - h.y}, {center.x + h.x, center.y - h.y},
                        {center.x + h.x, center.y + h.y}, {center.x - h.x, center.y + h.y}};
    return Polygon(pts, color);
  }
  std::vector<Vec2> pts;
  const Vec2 corners[] = {{h.x - radius, -h.y + radius}, {h.x - radius, h.y - radius},
                          {-h.x + radius, h.y - radius}, {-h.x + radius, -h.y + radius}};
  for (int c = 0; c < 4; ++c) {
    // Corners run counter-clockwise from the bottom right, each sweeping 90 degrees from its
    // start. Both ends are included, so 4 segments give 5 points per corner and 20 in all.
    float start = -90.0f + 90.0f * static_cast<float>(c);
    for (int i = 0; i <= cornerSegments; ++i) {
      float a = (start + 90.0f * static_cast<float>(i) / static_cast<float>(cornerSegments)) * Mathf::Deg2Rad;
      pts.push_back(center + corners[c] + Vec2{std::cos(a), std::sin(a)} * radius);
    }
  }
  return Polygon(pts, color);
}

ShapeBuilder& ShapeBuilder::Stroke(std::span<const Vec2> points, float width, Rgba color, bool closed) {
  // The tessellator's indices count from the line's own first vertex, so the base must be read
  // before any are added.
  const uint16_t base = static_cast<uint16_t>(sprite_.vertices.size());
  TessellateLine(
      points, width, closed, [&](Vec2 p) { Add(p, color); },
      [&](int a, int b, int c) {
        sprite_.indices.push_back(static_cast<uint16_t>(base + a));
        sprite_.indices.push_back(static_cast<uint16_t>(base + b));
        sprite_.indices.push_back(static_cast<uint16_t>(base + c));
      });
  return *this;
}

ShapeBuilder& ShapeBuilder::Arc(Vec2 center, float radius, float fromDeg, float toDeg, float width, Rgba color,
                                int segments) {
  std::vector<Vec2> pts;
  segments = std::max(segments, 1);
  // Both ends are included: n segments need n + 1 points. A toDeg below fromDeg runs clockwise.
  for (int i = 0; i <= segments; ++i) {
    float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(segments)) * Mathf::Deg2Rad;
    pts.push_back(center + Vec2{std::cos(a), std::sin(a)} * radius);
  }
  return Stroke(pts, width, color, false);
}

Sprite ShapeBuilder::Build() {
  Sprite s = std::move(sprite_);
  // A moved-from sprite has no promised contents, so it is reset to let the builder start afresh.
  sprite_ = Sprite{};
  if (!s.vertices.empty()) {
    s.boundsMin = s.boundsMax = s.vertices[0].position;
    for (SpriteVertex& v : s.vertices) {
      // The frame builder's mesh path reads only the packed colour, so it must be filled in before
      // the sprite is drawn.
      v.packed = PackColor(v.color);
      s.boundsMin = {std::min(s.boundsMin.x, v.position.x), std::min(s.boundsMin.y, v.position.y)};
      s.boundsMax = {std::max(s.boundsMax.x, v.position.x), std::max(s.boundsMax.y, v.position.y)};
    }
  }
  return s;
}

}  // namespace hm
