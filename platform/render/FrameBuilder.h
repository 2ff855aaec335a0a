// Turns the registered drawing components into a DrawList: world drawables (sprites, polylines,
// particles) sorted by sorting order, then creation order, seen through the main camera; sprite masks
// written into the stencil where masked sprites need them; world canvases among them by their order; then
// the screen's UI canvases on top. Pure CPU work,
// shared by every backend; its buffers are kept between frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/DrawList.h"

namespace hm {

struct RenderRegistry;
class SpriteAtlas;
class SpriteMask;

class FrameBuilder {
 public:
  /// The atlas coordinate of a solid texel (the backend's font atlas sets it).
  Vec2 solidUV{0, 0};
  /// Where set (by a backend that samples it), sprites are drawn as quads of their atlas image; masks
  /// keep their meshes, since the stencil takes no partial coverage.
  SpriteAtlas* atlas = nullptr;

  /// Builds the frame for a `width` x `height` pixel target into `out` (cleared first).
  void Build(const RenderRegistry& registry, int width, int height, DrawList& out);

 private:
  struct Item {
    int order;
    uint64_t creation;
    uint8_t kind;  // 0 sprite, 1 polyline, 2 particles, 3 world canvas
    void* object;
  };
  std::vector<Item> items_;
  std::vector<Vec2> linePoints_;
  std::vector<const SpriteMask*> masks_;
};

}  // namespace hm
