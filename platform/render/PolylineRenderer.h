// Draws a wide line through world-space points set from code (the staircase, a spider's thread, a fist's
// arm). The points are replaced wholesale; the storage is kept and reused, so setting the same number of
// points every frame allocates nothing.
#pragma once

#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/RenderRegistry.h"

namespace hm {

class PolylineRenderer : public Behaviour<PolylineRenderer> {
 public:
  /// Line width in world units.
  float width = 0.1f;
  Rgba color{1, 1, 1, 1};
  /// Drawn among the sprites by this order (lower first).
  int sortingOrder = 0;
  /// Joins the last point back to the first.
  bool loop = false;

  /// Replaces every point (world space).
  void SetPositions(std::span<const Vec3> points) { points_.assign(points.begin(), points.end()); }
  /// One point, for short lines edited in place; `index` must be below positionCount().
  void SetPosition(int index, Vec3 point) { points_[static_cast<size_t>(index)] = point; }
  /// Resizes the point list, keeping the first points (new ones at the origin).
  void SetPositionCount(int count) { points_.resize(static_cast<size_t>(count < 0 ? 0 : count)); }
  /// Room for `count` points, so setting up to that many later allocates nothing.
  void Reserve(size_t count) { points_.reserve(count); }
  std::span<const Vec3> positions() const { return points_; }
  int positionCount() const { return static_cast<int>(points_.size()); }

  void OnEnable() override { RenderRegistry::Add(RenderRegistry::Get().polylines, this); }
  void OnDisable() override { RenderRegistry::Remove(RenderRegistry::Get().polylines, this); }
  ~PolylineRenderer() override { RenderRegistry::Remove(RenderRegistry::Get().polylines, this); }

  uint64_t creationOrder() const { return stamp_.value(); }

 private:
  std::vector<Vec3> points_;
  CreationStamp stamp_;
};

}  // namespace hm
