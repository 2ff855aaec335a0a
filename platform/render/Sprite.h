// A sprite: a small coloured triangle mesh in the sprite's own units (1 unit = 1 world unit at scale 1),
// tessellated once from vector shapes (see Shapes.h) and shared by every renderer that shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace hm {

struct SpriteVertex {
  Vec2 position;
  Rgba color;           ///< multiplied by the renderer's colour
  uint32_t packed = 0;  ///< `color` as bytes r, g, b, a (set by ShapeBuilder::Build)
};

/// A sprite's place in a SpriteAtlas.
struct AtlasRegion {
  Vec2 localMin, localMax;  ///< the quad, in sprite units (the bounds and a transparent border)
  Vec2 uvMin, uvMax;        ///< its corners in the atlas
};

struct Sprite {
  std::vector<SpriteVertex> vertices;
  std::vector<uint16_t> indices;  ///< triangles, three per triangle
  Vec2 boundsMin{}, boundsMax{};  ///< bounding box of the vertices (set by ShapeBuilder::Build)

  // Filled by the SpriteAtlas that baked this sprite (0 = none yet).
  mutable uint32_t atlasId = 0;
  mutable bool inAtlas = false;
  mutable AtlasRegion atlasRegion{};

  bool empty() const { return indices.empty(); }
  Vec2 size() const { return boundsMax - boundsMin; }
};

}  // namespace hm
