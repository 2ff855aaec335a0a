#include "platform/render/SpriteAtlas.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace hm {
namespace {

constexpr int kSub = 4;  // samples per texel along each axis

uint32_t NextAtlasId() {
  static uint32_t next = 0;
  return ++next;  // never 0: a sprite's 0 means "not baked"
}

float Edge(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

/// Where level `level` starts in the chain of levels from 1.
size_t MipOffset(int level) {
  size_t offset = 0;
  for (int l = 1; l < level; ++l) offset += static_cast<size_t>(SpriteAtlas::LevelSize(l)) * SpriteAtlas::LevelSize(l) * 4;
  return offset;
}

}  // namespace

SpriteAtlas::SpriteAtlas()
    : id_(NextAtlasId()), pixels_(static_cast<size_t>(kSize) * kSize * 4, 0), mips_(MipOffset(kLevels), 0) {}

const uint8_t* SpriteAtlas::Level(int level) const {
  return level == 0 ? pixels_.data() : mips_.data() + MipOffset(level);
}

SpriteAtlas::Rows SpriteAtlas::LevelRows(Rows rows, int level) {
  if (rows.empty()) return {};
  return {rows.begin >> level, (rows.end + (1 << level) - 1) >> level};
}

SpriteAtlas::Rows SpriteAtlas::UpdateMipmaps() {
  const Rows changed = dirty_;
  dirty_ = {};
  if (changed.empty()) return changed;
  for (int level = 1; level < kLevels; ++level) {
    const int size = LevelSize(level), above = LevelSize(level - 1);
    const uint8_t* src = Level(level - 1);
    uint8_t* dst = mips_.data() + MipOffset(level);
    const Rows rows = LevelRows(changed, level);
    for (int y = rows.begin; y < rows.end; ++y) {
      const uint8_t* top = src + static_cast<size_t>(2 * y) * above * 4;
      const uint8_t* bottom = top + static_cast<size_t>(above) * 4;
      uint8_t* out = dst + static_cast<size_t>(y) * size * 4;
      for (int x = 0; x < size * 4; x += 4) {
        const int l = 2 * x;  // the left texel of the pair under this one, in bytes
        for (int c = 0; c < 4; ++c)
          out[x + c] = static_cast<uint8_t>((top[l + c] + top[l + 4 + c] + bottom[l + c] + bottom[l + 4 + c] + 2) >> 2);
      }
    }
  }
  return changed;
}

const AtlasRegion* SpriteAtlas::Find(const Sprite& sprite) {
  if (sprite.atlasId != id_) {
    sprite.atlasId = id_;
    sprite.inAtlas = Bake(sprite, sprite.atlasRegion);
  }
  return sprite.inAtlas ? &sprite.atlasRegion : nullptr;
}

bool SpriteAtlas::Bake(const Sprite& sprite, AtlasRegion& region) {
  if (sprite.empty()) return false;
  const Vec2 size = sprite.size();
  const int w = static_cast<int>(std::ceil(size.x * kTexelsPerUnit)) + 2 * kPad;
  const int h = static_cast<int>(std::ceil(size.y * kTexelsPerUnit)) + 2 * kPad;
  if (w > kSize || h > kSize) {
    Log::Write("Sprite too large for the atlas: drawing its mesh");
    return false;
  }
  // Shelves, one texel apart so filtering never reaches a neighbour.
  if (shelfX_ + w > kSize) {
    shelfY_ += shelfHeight_ + 1;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h > kSize) {
    Log::Write("Sprite atlas full: drawing the mesh");
    return false;
  }
  const int x0 = shelfX_, y0 = shelfY_;
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);

  const Vec2 origin = sprite.boundsMin - Vec2{kPad / kTexelsPerUnit, kPad / kTexelsPerUnit};
  region.localMin = origin;
  region.localMax = origin + Vec2{w / kTexelsPerUnit, h / kTexelsPerUnit};
  region.uvMin = {static_cast<float>(x0) / kSize, static_cast<float>(y0) / kSize};
  region.uvMax = {static_cast<float>(x0 + w) / kSize, static_cast<float>(y0 + h) / kSize};

  // Rasterise the triangles in order, blending each over the ones before (premultiplied).
  const int sw = w * kSub, sh = h * kSub;
  // Premultiplied RGBA per sample; only while baking (start-up), so not kept.
  std::vector<float> samples(static_cast<size_t>(sw) * sh * 4, 0.0f);
  const float scale = kTexelsPerUnit * kSub;
  for (size_t t = 0; t + 2 < sprite.indices.size(); t += 3) {
    const SpriteVertex* v[3] = {&sprite.vertices[sprite.indices[t]], &sprite.vertices[sprite.indices[t + 1]],
                                &sprite.vertices[sprite.indices[t + 2]]};
    Vec2 p[3];
    for (int i = 0; i < 3; ++i) p[i] = (v[i]->position - origin) * scale;
    float area = Edge(p[0], p[1], p[2]);
    if (area == 0) continue;
    if (area < 0) {
      std::swap(p[1], p[2]);
      std::swap(v[1], v[2]);
      area = -area;
    }
    const int minX = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int maxX = std::min(sw - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int minY = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int maxY = std::min(sh - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) {
        const Vec2 q{x + 0.5f, y + 0.5f};
        const float b0 = Edge(p[1], p[2], q), b1 = Edge(p[2], p[0], q), b2 = Edge(p[0], p[1], q);
        if (b0 < 0 || b1 < 0 || b2 < 0) continue;
        const float l0 = b0 / area, l1 = b1 / area, l2 = b2 / area;
        const Rgba c{l0 * v[0]->color.r + l1 * v[1]->color.r + l2 * v[2]->color.r,
                     l0 * v[0]->color.g + l1 * v[1]->color.g + l2 * v[2]->color.g,
                     l0 * v[0]->color.b + l1 * v[1]->color.b + l2 * v[2]->color.b,
                     Mathf::Clamp01(l0 * v[0]->color.a + l1 * v[1]->color.a + l2 * v[2]->color.a)};
        float* d = &samples[(static_cast<size_t>(y) * sw + x) * 4];
        const float keep = 1 - c.a;
        d[0] = c.r * c.a + d[0] * keep;
        d[1] = c.g * c.a + d[1] * keep;
        d[2] = c.b * c.a + d[2] * keep;
        d[3] = c.a + d[3] * keep;
      }
  }

  // Average each texel's samples; store straight alpha.
  auto texel = [&](int x, int y) { return &pixels_[(static_cast<size_t>(y0 + y) * kSize + (x0 + x)) * 4]; };
  auto byte = [](float f) { return static_cast<uint8_t>(static_cast<int>(Mathf::Clamp01(f) * 255.0f + 0.5f)); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const float* s = &samples[(static_cast<size_t>(y * kSub + sy) * sw + (x * kSub + sx)) * 4];
          for (int i = 0; i < 4; ++i) sum[i] += s[i];
        }
      uint8_t* out = texel(x, y);
      const float a = sum[3] / (kSub * kSub);
      for (int i = 0; i < 3; ++i) out[i] = a > 0 ? byte(sum[i] / sum[3]) : 0;
      out[3] = byte(a);
    }
  // Spread colour into transparent texels next to covered ones, so bilinear filtering at the edge blends
  // towards the sprite's own colour rather than black.
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* out = texel(x, y);
        if (out[3] != 0 || (out[0] | out[1] | out[2]) != 0) continue;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const uint8_t* n = texel(nx, ny);
            if (n[3] == 0 && pass == 0) continue;
            if (n[3] == 0 && (n[0] | n[1] | n[2]) == 0) continue;
            out[0] = n[0];
            out[1] = n[1];
            out[2] = n[2];
            dx = dy = 2;  // first neighbour wins
          }
      }
  dirty_ = dirty_.empty() ? Rows{y0, y0 + h} : Rows{std::min(dirty_.begin, y0), std::max(dirty_.end, y0 + h)};
  ++version_;
  return true;
}

}  // namespace hm
