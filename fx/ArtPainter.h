// Paints the game's vector art into RGBA pixels without a renderer (pictures made outside a window: the
// promotional picture, the home-screen icons). Picture units: (0, 0) is the bottom-left corner and
// `span` units run across; triangles are flat in their first corner's colour, as the art's shapes are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace hm {

struct Sprite;

class ArtPainter {
 public:
  /// A `size` x `size` picture, transparent black.
  ArtPainter(int size, float span);

  /// Blends `c` over pixel (x, y) (origin bottom-left); the pixel becomes opaque.
  void Blend(int x, int y, Rgba c);
  void Triangle(Vec2 a, Vec2 b, Vec2 c, Rgba colour);
  void Rect(Vec2 lo, Vec2 hi, Rgba c);
  /// `s` with its origin at `at`, scaled, its colours times `tint`.
  void Draw(const Sprite& s, Vec2 at, float scale, Rgba tint = {1, 1, 1, 1});

  int size() const { return size_; }
  /// The pixels, top row first.
  std::vector<uint8_t>& pixels() { return px_; }

 private:
  std::vector<uint8_t> px_;
  int size_;
  float span_;
};

}  // namespace hm
