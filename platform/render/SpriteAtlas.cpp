#include "platform/render/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Log.h"

namespace hm {
namespace {

constexpr int kSub = 4;  // samples per texel along each axis

// One process-wide counter serves every atlas, so a sprite still carrying another atlas's id is
// baked again rather than drawn from a region of the wrong image.
uint32_t NextAtlasId() {
  static uint32_t next = 0;
  return ++next;  // never 0: a sprite's 0 means "not baked"
}

// Twice the signed area of the triangle a, b, p; the sign tells the side of the line a to b on
// which p lies. For (0,0), (4,0), (0,2) it is 4 * 2 - 0 * 0 = 8.
float Edge(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Four floats at once (the compilers' own vector types: SSE here, scalar code where there is none).
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
F4 Splat(float f) { return F4{f, f, f, f}; }
F4 ToFloat(I4 i) { return F4{static_cast<float>(i[0]), static_cast<float>(i[1]), static_cast<float>(i[2]), static_cast<float>(i[3])}; }
F4 Select(I4 mask, F4 yes, F4 no) { return reinterpret_cast<F4>((reinterpret_cast<I4>(yes) & mask) | (reinterpret_cast<I4>(no) & ~mask)); }
bool Any(I4 mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
F4 Load(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

/// Where level `level` starts in the chain of levels from 1.
size_t MipOffset(int level) {
  size_t offset = 0;
  for (int l = 1; l < level; ++l) offset += static_cast<size_t>(SpriteAtlas::LevelSize(l)) * SpriteAtlas::LevelSize(l) * 4;
  return offset;
}

}  // namespace

SpriteAtlas::SpriteAtlas()
    : id_(NextAtlasId()) {}

const uint8_t* SpriteAtlas::Level(int level) const {
  if (pixels_.empty()) return nullptr;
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
    if (bakesLeft == 0) return nullptr;
    if (bakesLeft > 0) --bakesLeft;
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
  // The image is made at the first bake, on the thread that bakes: an atlas made early costs nothing.
  if (pixels_.empty()) {
    pixels_.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
    mips_.assign(MipOffset(kLevels), 0);
  }
  const int x0 = shelfX_, y0 = shelfY_;
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);

  const Vec2 origin = sprite.boundsMin - Vec2{kPad / kTexelsPerUnit, kPad / kTexelsPerUnit};
  region.localMin = origin;
  region.localMax = origin + Vec2{w / kTexelsPerUnit, h / kTexelsPerUnit};
  region.uvMin = {static_cast<float>(x0) / kSize, static_cast<float>(y0) / kSize};
  region.uvMax = {static_cast<float>(x0 + w) / kSize, static_cast<float>(y0 + h) / kSize};

  // Rasterise the triangles in order, blending each over the ones before (premultiplied), one band of
  // texel rows at a time so the samples stay few; within a row only the span a triangle may cover is
  // visited. Which samples a triangle covers is decided by the same test at the same sample whatever the
  // span, so the span only saves the samples it could never cover.
  const int sw = w * kSub, sh = h * kSub;
  const float scale = kTexelsPerUnit * kSub;
  struct Triangle {
    Vec2 p[3];
    const SpriteVertex* v[3];
    float area;
    int minX, maxX, minY, maxY;
  };
  std::vector<Triangle> triangles;
  triangles.reserve(sprite.indices.size() / 3);
  for (size_t t = 0; t + 2 < sprite.indices.size(); t += 3) {
    Triangle tri{};
    for (int i = 0; i < 3; ++i) {
      tri.v[i] = &sprite.vertices[sprite.indices[t + static_cast<size_t>(i)]];
      tri.p[i] = (tri.v[i]->position - origin) * scale;
    }
    tri.area = Edge(tri.p[0], tri.p[1], tri.p[2]);
    if (tri.area == 0) continue;
    if (tri.area < 0) {
      std::swap(tri.p[1], tri.p[2]);
      std::swap(tri.v[1], tri.v[2]);
      tri.area = -tri.area;
    }
    const Vec2* p = tri.p;
    tri.minX = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    tri.maxX = std::min(sw - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    tri.minY = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    tri.maxY = std::min(sh - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    triangles.push_back(tri);
  }
  // The samples x of row y where Edge(a, b, q) may be >= 0: the edge is linear along the row, and the
  // margin covers any rounding of its float evaluation (a few units in the last place of its two products).
  const double extent = static_cast<double>(std::max(sw, sh)) + 2;
  auto span = [extent](Vec2 a, Vec2 b, float qy, int& lo, int& hi) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double margin = 1e-5 * (std::abs(dx) + std::abs(dy)) * extent + 1e-3;
    const double c = dx * (static_cast<double>(qy) - a.y) + margin;  // Edge + margin = c - dy * (qx - a.x)
    if (dy == 0) {
      if (c < 0) hi = lo - 1;
      return;
    }
    // In x, the sample's index (q.x = x + 0.5); kept within int range for a nearly level edge.
    const double bound = std::clamp(a.x + c / dy - 0.5, -2.0, 1e9);
    if (dy > 0) hi = std::min(hi, static_cast<int>(std::floor(bound + 1e-6)));
    else lo = std::max(lo, static_cast<int>(std::ceil(bound - 1e-6)));
  };

  // The band's samples are kept as four planes (r, g, b, a premultiplied), each row padded to whole
  // groups of four, so four neighbouring samples go through the same steps at once: lane by lane the very
  // operations, in the same order, of one sample at a time, so the same bits.
  constexpr int kBandTexels = 16, kBandRows = kBandTexels * kSub;
  const int stride = (sw + 3) / 4 * 4 + 4;
  const size_t plane = static_cast<size_t>(stride) * kBandRows;
  band_.resize(plane * 4);
  auto texel = [&](int x, int y) { return &pixels_[(static_cast<size_t>(y0 + y) * kSize + (x0 + x)) * 4]; };
  auto byte = [](float f) { return static_cast<uint8_t>(static_cast<int>(Mathf::Clamp01(f) * 255.0f + 0.5f)); };
  const F4 lanes{0, 1, 2, 3}, zero{0, 0, 0, 0}, one{1, 1, 1, 1};
  for (int bandY = 0; bandY < sh; bandY += kBandRows) {
    const int bandEnd = std::min(sh, bandY + kBandRows);
    std::fill(band_.begin(), band_.end(), 0.0f);
    for (const Triangle& tri : triangles) {
      const Vec2* p = tri.p;
      const SpriteVertex* const* v = tri.v;
      const F4 area = Splat(tri.area);
      for (int y = std::max(tri.minY, bandY); y <= tri.maxY && y < bandEnd; ++y) {
        const float qy = y + 0.5f;
        int lo = tri.minX, hi = tri.maxX;
        span(p[1], p[2], qy, lo, hi);
        span(p[2], p[0], qy, lo, hi);
        span(p[0], p[1], qy, lo, hi);
        if (lo > hi) continue;
        // Edge(a, b, q) = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x), the row's part first.
        const float rows[3] = {(p[2].x - p[1].x) * (qy - p[1].y), (p[0].x - p[2].x) * (qy - p[2].y),
                               (p[1].x - p[0].x) * (qy - p[0].y)};
        const float slopes[3] = {p[2].y - p[1].y, p[0].y - p[2].y, p[1].y - p[0].y};
        const float from[3] = {p[1].x, p[2].x, p[0].x};
        float* r = &band_[static_cast<size_t>(y - bandY) * stride];
        float* g = r + plane;
        float* b = g + plane;
        float* a = b + plane;
        for (int x = lo; x <= hi; x += 4) {
          const I4 xs{x, x + 1, x + 2, x + 3};
          const F4 qx = ToFloat(xs) + Splat(0.5f);
          const F4 b0 = Splat(rows[0]) - Splat(slopes[0]) * (qx - Splat(from[0]));
          const F4 b1 = Splat(rows[1]) - Splat(slopes[1]) * (qx - Splat(from[1]));
          const F4 b2 = Splat(rows[2]) - Splat(slopes[2]) * (qx - Splat(from[2]));
          const I4 in = (b0 >= zero) & (b1 >= zero) & (b2 >= zero) & (lanes <= Splat(static_cast<float>(hi - x)));
          if (!Any(in)) continue;
          const F4 l0 = b0 / area, l1 = b1 / area, l2 = b2 / area;
          const F4 cr = l0 * Splat(v[0]->color.r) + l1 * Splat(v[1]->color.r) + l2 * Splat(v[2]->color.r);
          const F4 cg = l0 * Splat(v[0]->color.g) + l1 * Splat(v[1]->color.g) + l2 * Splat(v[2]->color.g);
          const F4 cb = l0 * Splat(v[0]->color.b) + l1 * Splat(v[1]->color.b) + l2 * Splat(v[2]->color.b);
          F4 ca = l0 * Splat(v[0]->color.a) + l1 * Splat(v[1]->color.a) + l2 * Splat(v[2]->color.a);
          ca = Select(ca < zero, zero, Select(ca > one, one, ca));  // Mathf::Clamp01, lane by lane
          const F4 keep = one - ca;
          Store(r + x, Select(in, cr * ca + Load(r + x) * keep, Load(r + x)));
          Store(g + x, Select(in, cg * ca + Load(g + x) * keep, Load(g + x)));
          Store(b + x, Select(in, cb * ca + Load(b + x) * keep, Load(b + x)));
          Store(a + x, Select(in, ca + Load(a + x) * keep, Load(a + x)));
        }
      }
    }
    // Average each texel's samples; store straight alpha.
    for (int y = bandY / kSub; y < bandEnd / kSub; ++y)
      for (int x = 0; x < w; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx) {
            const size_t at = static_cast<size_t>(y * kSub + sy - bandY) * stride + static_cast<size_t>(x * kSub + sx);
            for (int i = 0; i < 4; ++i) sum[i] += band_[plane * static_cast<size_t>(i) + at];
          }
        uint8_t* out = texel(x, y);
        const float a = sum[3] / (kSub * kSub);
        for (int i = 0; i < 3; ++i) out[i] = a > 0 ? byte(sum[i] / sum[3]) : 0;
        out[3] = byte(a);
      }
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
