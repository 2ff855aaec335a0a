// Baking sprite meshes into the atlas: colours composite as the mesh would blend, edges get partial
// coverage, sprites keep apart, and a sprite that cannot fit falls back to its mesh; the pixels of a set
// of shapes stay exactly as they were baked before the baker was made faster; the mipmap levels follow
// what was baked, however it came in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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

// With a bake budget, a sprite beyond it is drawn as its mesh this time and baked at a later sight, once
// there is budget again; one already baked is found whatever the budget.
TEST(SpriteAtlas, SpritesBeyondTheBakeBudgetWaitForALaterFind) {
  Sprite a = ShapeBuilder().Circle({0, 0}, 0.5f, {1, 1, 1, 1}).Build();
  Sprite b = ShapeBuilder().RoundedRect({0, 0}, {2, 1}, 0.1f, {1, 1, 1, 1}).Build();
  SpriteAtlas atlas;
  atlas.bakesLeft = 0;
  EXPECT_EQ(atlas.Find(a), nullptr);
  EXPECT_EQ(atlas.Find(a), nullptr) << "still no budget";
  EXPECT_EQ(atlas.version(), 0);
  atlas.bakesLeft = 1;
  const AtlasRegion* ra = atlas.Find(a);
  ASSERT_NE(ra, nullptr) << "baked once there is budget";
  EXPECT_EQ(atlas.Find(b), nullptr) << "the budget is spent";
  EXPECT_EQ(atlas.bakesLeft, 0);
  EXPECT_EQ(atlas.Find(a), ra) << "a baked sprite costs no budget";
  atlas.bakesLeft = -1;
  EXPECT_NE(atlas.Find(b), nullptr) << "no limit";
  EXPECT_EQ(atlas.version(), 2);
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

/// Shapes of every kind the baker meets: fans of thin triangles (discs, ellipses, arcs), long thin rays,
/// strokes with joins, translucent layers, a colour that varies across a triangle, and a sprite placed
/// off its centre.
std::vector<Sprite> Shapes() {
  std::vector<Sprite> v;
  ShapeBuilder sun;
  for (int i = 0; i < 12; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 12, half = 0.11f;
    const Vec2 ray[3] = {{0.42f * std::cos(a - half), 0.42f * std::sin(a - half)},
                         {0.75f * std::cos(a), 0.75f * std::sin(a)},
                         {0.42f * std::cos(a + half), 0.42f * std::sin(a + half)}};
    sun.Polygon(ray, {1, 1, 1, 0.85f});
  }
  v.push_back(sun.Circle({0, 0}, 0.45f, {1, 1, 1, 1}, 40).Circle({0, 0}, 0.32f, {1, 1, 0.96f, 1}, 40).Build());
  const Vec2 zigzag[] = {{-0.6f, -0.2f}, {-0.2f, 0.3f}, {0.1f, -0.25f}, {0.5f, 0.35f}};
  v.push_back(ShapeBuilder()
                  .RoundedRect({0.1f, 0.05f}, {1.3f, 0.8f}, 0.12f, {0.86f, 0.62f, 0.38f, 1})
                  .Ellipse({0, 0}, {0.38f, 0.31f}, {0.97f, 0.66f, 0.30f, 0.6f}, 40)
                  .Stroke(zigzag, 0.05f, {0, 0, 0, 0.35f})
                  .Arc({0.2f, -0.1f}, 0.2f, 200, 340, 0.02f, {0.1f, 0.09f, 0.12f, 1}, 8)
                  .Build());
  Sprite shaded = ShapeBuilder().RoundedRect({0, 0}, {0.6f, 0.4f}, 0, {1, 1, 1, 1}).Build();
  for (size_t i = 0; i < shaded.vertices.size(); ++i)
    shaded.vertices[i].color = {i % 2 ? 1.0f : 0.1f, 0.5f, i % 3 ? 0.2f : 0.9f, i % 2 ? 1.0f : 0.3f};
  v.push_back(std::move(shaded));
  v.push_back(ShapeBuilder().Circle({0.3f, -0.2f}, 0.05f, {0.2f, 0.6f, 1, 1}, 12).Build());
  return v;
}

uint64_t Fnv1a(const uint8_t* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

TEST(SpriteAtlas, BakedPixelsStayExactlyAsTheyWere) {
  // The hash of these shapes' atlas as the first, plain baker made it (a triangle's every sample in its
  // bounding box tested): a faster baker must give the same bytes.
  const std::vector<Sprite> shapes = Shapes();
  SpriteAtlas atlas;
  for (const Sprite& s : shapes) ASSERT_NE(atlas.Find(s), nullptr);
  EXPECT_EQ(Fnv1a(atlas.pixels().data(), atlas.pixels().size()), 0x62a93d91a11d14e2ull);
}

TEST(SpriteAtlas, MipmapLevelsAreTheMeanOfTheTexelsUnderThem) {
  const std::vector<Sprite> shapes = Shapes();
  SpriteAtlas atlas;
  EXPECT_TRUE(atlas.UpdateMipmaps().empty()) << "nothing baked yet";
  for (const Sprite& s : shapes) atlas.Find(s);
  const SpriteAtlas::Rows rows = atlas.UpdateMipmaps();
  EXPECT_EQ(rows.begin, 0);
  EXPECT_GT(rows.end, 0);
  EXPECT_TRUE(atlas.UpdateMipmaps().empty()) << "nothing baked since";
  int covered = 0;
  for (int level = 1; level < SpriteAtlas::kLevels; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const int size = SpriteAtlas::LevelSize(level), above = SpriteAtlas::LevelSize(level - 1);
    const uint8_t* out = atlas.Level(level);
    const uint8_t* in = atlas.Level(level - 1);
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        for (int c = 0; c < 4; ++c) {
          auto under = [&](int dx, int dy) {
            return in[(static_cast<size_t>(2 * y + dy) * above + (2 * x + dx)) * 4 + c];
          };
          const int mean = (under(0, 0) + under(1, 0) + under(0, 1) + under(1, 1) + 2) / 4;
          wrong += out[(static_cast<size_t>(y) * size + x) * 4 + c] != mean;
          covered += c == 3 && mean > 0;
        }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_GT(covered, 0);
}

TEST(SpriteAtlas, MipmapsUpdatedAsSpritesComeMatchOnesMadeAtOnce) {
  // Sprites seen over several frames, each time only the rows they changed brought up to date, end as
  // the same levels as all of them baked before one update; rows outside a change stay untouched.
  const std::vector<Sprite> shapes = Shapes();
  std::vector<Sprite> more;
  for (int i = 0; i < 12; ++i) more.push_back(ShapeBuilder().RoundedRect({0, 0}, {2.5f, 0.3f + 0.1f * i}, 0.1f, {1, 0.5f, 0, 1}).Build());
  SpriteAtlas bit, whole;
  const std::vector<Sprite>* sets[] = {&shapes, &more};
  for (const std::vector<Sprite>* set : sets)
    for (const Sprite& s : *set) {
      ASSERT_NE(bit.Find(s), nullptr);
      std::vector<uint8_t> before(bit.Level(4), bit.Level(4) + SpriteAtlas::LevelSize(4) * SpriteAtlas::LevelSize(4) * 4);
      const SpriteAtlas::Rows rows = SpriteAtlas::LevelRows(bit.UpdateMipmaps(), 4);
      ASSERT_FALSE(rows.empty());
      const int size = SpriteAtlas::LevelSize(4);
      for (int y = 0; y < size; ++y) {
        if (y >= rows.begin && y < rows.end) continue;
        ASSERT_EQ(0, std::memcmp(&before[static_cast<size_t>(y) * size * 4], bit.Level(4) + static_cast<size_t>(y) * size * 4,
                                 static_cast<size_t>(size) * 4))
            << "row " << y << " of level 4 changed outside " << rows.begin << ".." << rows.end;
      }
      ASSERT_NE(whole.Find(s), nullptr);
    }
  whole.UpdateMipmaps();
  for (int level = 0; level < SpriteAtlas::kLevels; ++level) {
    const size_t bytes = static_cast<size_t>(SpriteAtlas::LevelSize(level)) * SpriteAtlas::LevelSize(level) * 4;
    EXPECT_EQ(0, std::memcmp(bit.Level(level), whole.Level(level), bytes)) << "level " << level;
  }
}

}  // namespace
}  // namespace hm
