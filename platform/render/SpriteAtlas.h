// Sprites baked once into one RGBA image, so a backend can draw each as a textured quad of four vertices
// instead of its whole mesh (a software GL driver pays per vertex and per triangle). Each sprite is
// rasterised on first sight with 4x4 samples per texel and composited back to front, exactly as its
// mesh would blend; colours are straight alpha, spread into the transparent border so filtering leaves
// no dark fringe. A sprite's mesh must not change once it has been drawn through an atlas. The smaller
// mipmap levels are kept here too, each texel the rounded mean of the four under it (what a GL driver's
// own mipmap generation gives), and brought up to date only where sprites were baked: a software GL
// driver takes about 90 ms to generate them for the whole image, and it would do that again at every
// sprite seen for the first time.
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
  static constexpr int kLevels = 11;               ///< mipmap levels, kSize x kSize down to 1 x 1

  /// A band of whole rows of one level, [begin, end).
  struct Rows {
    int begin = 0, end = 0;
    bool empty() const { return end <= begin; }
  };

  SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  /// Where `sprite` lies in the atlas, baking it on first sight; null where it does not fit (draw the
  /// mesh instead). Allocates only when it bakes.
  const AtlasRegion* Find(const Sprite& sprite);
  /// Bakes Find() may still do before it answers null for a sprite not seen yet (drawn as its mesh, and
  /// baked at a later Find); negative: no limit. A backend that cannot bake on a thread of its own sets
  /// it per frame, so baking never holds a frame long.
  int bakesLeft = -1;

  /// RGBA bytes, row 0 at v = 0 (none before the first bake).
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// Grows whenever a sprite is baked, so a backend knows when to upload again.
  int version() const { return version_; }

  /// Brings the smaller levels up to date with what was baked since the last call, and returns the rows
  /// of level 0 that changed since then (empty when nothing did).
  Rows UpdateMipmaps();
  /// The RGBA bytes of mipmap `level` (0 is pixels()), LevelSize(level) texels square, row 0 at v = 0;
  /// levels from 1 are as of the last UpdateMipmaps(); null before the first bake.
  const uint8_t* Level(int level) const;
  static constexpr int LevelSize(int level) { return kSize >> level; }
  /// The rows of `level` that rows `rows` of level 0 contribute to.
  static Rows LevelRows(Rows rows, int level);

 private:
  bool Bake(const Sprite& sprite, AtlasRegion& region);

  uint32_t id_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> mips_;  ///< levels 1 .. kLevels - 1, one after the other
  Rows dirty_;                 ///< rows of level 0 baked since the last UpdateMipmaps()
  std::vector<float> band_;    ///< a bake's samples, one band of rows at a time
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  int version_ = 0;
};

}  // namespace hm
