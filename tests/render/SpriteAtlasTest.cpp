// Baking sprite meshes into the atlas: colours composite as the mesh would blend, edges get partial
// coverage, sprites keep apart, and a sprite that cannot fit falls back to its mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/Shapes.h"
#include "platform/render/SpriteAtlas.h"

namespace hm {
namespace {

struct Texel {
  int r, g, b, a;
};

/// The texel under sprite-local point p.
Texel At(const SpriteAtlas& atlas, const AtlasRegion& r, Vec2 p) {
  const float u = r.uvMin.x + (p.x - r.localMin.x) / (r.localMax.x - r.localMin.x) * (r.uvMax.x - r.uvMin.x);
  const float v = r.uvMin.y + (p.y - r.localMin.y) / (r.localMax.y - r.localMin.y) * (r.uvMax.y - r.uvMin.y);
  const int x = static_cast<int>(u * SpriteAtlas::kSize), y = static_cast<int>(v * SpriteAtlas::kSize);
  const uint8_t* t = &atlas.pixels()[(static_cast<size_t>(y) * SpriteAtlas::kSize + x) * 4];
  return {t[0], t[1], t[2], t[3]};
}

TEST(SpriteAtlas, BakedColoursBlendLaterShapesOverEarlierOnes) {
  // White square, a half-transparent red band over its right half, a blue bar in the lower left.
  const Vec2 band[] = {{0, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0, 0.5f}};
  const Vec2 bar[] = {{-0.5f, -0.5f}, {-0.1f, -0.5f}, {-0.1f, -0.3f}, {-0.5f, -0.3f}};
  Sprite s = ShapeBuilder()
                 .RoundedRect({0, 0}, {1, 1}, 0, {1, 1, 1, 1})
                 .Polygon(band, {1, 0, 0, 0.5f})
                 .Polygon(bar, {0, 0, 1, 1})
                 .Build();
  SpriteAtlas atlas;
  const AtlasRegion* r = atlas.Find(s);
  ASSERT_NE(r, nullptr);
  struct Case {
    Vec2 at;
    Texel want;
  } cases[] = {
      {{-0.25f, 0.25f}, {255, 255, 255, 255}},  // white only
      {{0.25f, 0.25f}, {255, 128, 128, 255}},   // red at half over white
      {{-0.3f, -0.4f}, {0, 0, 255, 255}},       // blue covers
      {{0.52f, 0}, {0, 0, 0, 0}},               // the transparent border (colour spread into it is fine)
  };
  for (const Case& c : cases) {
    Texel t = At(atlas, *r, c.at);
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    EXPECT_EQ(t.a, c.want.a);
    if (c.want.a > 0) {
      EXPECT_NEAR(t.r, c.want.r, 1);
      EXPECT_NEAR(t.g, c.want.g, 1);
      EXPECT_NEAR(t.b, c.want.b, 1);
    }
  }
}

TEST(SpriteAtlas, EdgesThroughATexelCoverItPartly) {
  // A disc: texels on its rim are partly covered, keep the disc's colour, and the quad holds the whole disc.
  Sprite s = ShapeBuilder().Circle({0, 0}, 0.3f, {0.2f, 0.6f, 1, 1}, 64).Build();
  SpriteAtlas atlas;
  const AtlasRegion* r = atlas.Find(s);
  ASSERT_NE(r, nullptr);
  EXPECT_LT(r->localMin.x, -0.3f);
  EXPECT_GT(r->localMax.y, 0.3f);
  int partial = 0;
  const float step = 1.0f / SpriteAtlas::kTexelsPerUnit;
  for (float x = 0.27f; x < 0.32f; x += step) {
    Texel t = At(atlas, *r, {x, 0.001f});
    if (t.a > 10 && t.a < 245) {
      ++partial;
      EXPECT_NEAR(t.b, 255, 2);
      EXPECT_NEAR(t.g, 153, 2);
    }
  }
  EXPECT_GE(partial, 1);
  EXPECT_EQ(At(atlas, *r, {0, 0}).a, 255);
}

TEST(SpriteAtlas, SpritesKeepApartAndBakeOnce) {
  Sprite a = ShapeBuilder().Circle({0, 0}, 0.5f, {1, 1, 1, 1}).Build();
  Sprite b = ShapeBuilder().RoundedRect({0, 0}, {2, 1}, 0.1f, {1, 1, 1, 1}).Build();
  SpriteAtlas atlas;
  const AtlasRegion* ra = atlas.Find(a);
  const AtlasRegion* rb = atlas.Find(b);
  ASSERT_TRUE(ra && rb);
  const int version = atlas.version();
  EXPECT_EQ(atlas.Find(a), ra);
  EXPECT_EQ(atlas.version(), version) << "a sprite seen again is not baked again";
  const bool apart = ra->uvMax.x <= rb->uvMin.x || rb->uvMax.x <= ra->uvMin.x || ra->uvMax.y <= rb->uvMin.y ||
                     rb->uvMax.y <= ra->uvMin.y;
  EXPECT_TRUE(apart);
  for (const AtlasRegion* r : {ra, rb}) {
    EXPECT_GE(r->uvMin.x, 0);
    EXPECT_LE(r->uvMax.y, 1);
  }
  // Another atlas knows nothing of the first one's sprites.
  SpriteAtlas other;
  EXPECT_EQ(other.version(), 0);
  ASSERT_NE(other.Find(a), nullptr);
  EXPECT_EQ(other.version(), 1);
}

TEST(SpriteAtlas, WhatCannotFitIsLeftToTheMesh) {
  Sprite huge = ShapeBuilder().RoundedRect({0, 0}, {20, 1}, 0, {1, 1, 1, 1}).Build();
  SpriteAtlas atlas;
  EXPECT_EQ(atlas.Find(huge), nullptr);
  EXPECT_EQ(atlas.version(), 0);
  // Fill it with squares of 1.1 units: n x n fit (each with its border and a one-texel gap); more do not.
  const int side = static_cast<int>(std::ceil(1.1f * SpriteAtlas::kTexelsPerUnit)) + 2 * SpriteAtlas::kPad;
  const int n = (SpriteAtlas::kSize + 1) / (side + 1);
  std::vector<Sprite> many;
  for (int i = 0; i < n * n + 5; ++i)
    many.push_back(ShapeBuilder().RoundedRect({0, 0}, {1.1f, 1.1f}, 0, {1, 1, 1, 1}).Build());
  int baked = 0;
  for (const Sprite& s : many) baked += atlas.Find(s) != nullptr;
  EXPECT_EQ(baked, n * n);
  EXPECT_EQ(atlas.version(), n * n);
}

}  // namespace
}  // namespace hm
