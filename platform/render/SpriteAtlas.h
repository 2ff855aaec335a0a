// Sprites baked once into one RGBA image, so a backend can draw each as a textured quad of four vertices
// instead of its whole mesh (a software GL driver pays per vertex and per triangle). Each sprite is
// rasterised on first sight with 4x4 samples per texel and composited back to front, exactly as its
// mesh would blend; colours are straight alpha, spread into the transparent border so filtering leaves
// no dark fringe. A sprite's mesh must not change once it has been drawn through an atlas.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Sprite.h"

namespace hm {

class SpriteAtlas {
 public:
  static constexpr int kSize = 1024;              ///< the image is kSize x kSize texels
  static constexpr float kTexelsPerUnit = 128.0f;  ///< sprite units to texels (about the screen's density)
  static constexpr int kPad = 2;                   ///< transparent texels around each sprite

  SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  /// Where `sprite` lies in the atlas, baking it on first sight; null where it does not fit (draw the
  /// mesh instead). Allocates only when it bakes.
  const AtlasRegion* Find(const Sprite& sprite);

  /// RGBA bytes, row 0 at v = 0.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// Grows whenever a sprite is baked, so a backend knows when to upload again.
  int version() const { return version_; }

 private:
  bool Bake(const Sprite& sprite, AtlasRegion& region);

  uint32_t id_;
  std::vector<uint8_t> pixels_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  int version_ = 0;
};

}  // namespace hm
