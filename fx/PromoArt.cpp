/*
 * Rasterises sprites and rectangles on the CPU into an RGBA buffer and encodes it as PNG. Draw and
 * Rect break shapes into triangles, Triangle finds the covered pixels, and Blend mixes each one
 * over what is already there. Nothing sorts by depth, so the order of calls in Paint decides what
 * covers what. Paint builds a new buffer on each call, while Png keeps its first result.
 */
#include "fx/PromoArt.h"

#include <algorithm>
#include <cmath>

#include "fx/GameArt.h"
#include "platform/PngFile.h"
#include "platform/render/Sprite.h"

namespace hm {

namespace {

struct Canvas {
  std::vector<uint8_t> px;
  int size;
  // Picture units: (0, 0) bottom-left, kSpan across.
  static constexpr float kSpan = 6;

  void Blend(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= size || y >= size || c.a <= 0) return;
    // Rows are stored top first but y grows upwards, so y is flipped: at size 512, y = 0 lands in
    // row 511.
    uint8_t* p = &px[(static_cast<size_t>(size - 1 - y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
      p[i] = static_cast<uint8_t>(std::lround(std::clamp(src[i], 0.0f, 1.0f) * 255 * a + p[i] * (1 - a)));
    p[3] = 255;
  }
  // A triangle in picture units, flat in the colour of its first corner (the art's shapes are flat).
  void Triangle(Vec2 a, Vec2 b, Vec2 c, Rgba colour) {
    const float k = static_cast<float>(size) / kSpan;
    a = a * k, b = b * k, c = c * k;
    const int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))), x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
    const int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))), y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
    // Twice the signed area. Dividing the weights by it cancels the sign of the winding, so
    // clockwise and counter-clockwise triangles both fill; a degenerate one has to leave before
    // that division.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    for (int y = std::max(y0, 0); y <= std::min(y1, size - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, size - 1); ++x) {
        // Coverage is tested at the pixel's centre, hence the half.
        const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
        const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
        const float w2 = 1 - w0 - w1;
        if (w0 >= 0 && w1 >= 0 && w2 >= 0) Blend(x, y, colour);
      }
  }
  void Rect(Vec2 lo, Vec2 hi, Rgba c) {
    Triangle(lo, {hi.x, lo.y}, hi, c);
    Triangle(lo, hi, {lo.x, hi.y}, c);
  }
  void Draw(const Sprite& s, Vec2 at, float scale, Rgba tint = {1, 1, 1, 1}) {
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
      const SpriteVertex& v0 = s.vertices[s.indices[i]];
      const SpriteVertex& v1 = s.vertices[s.indices[i + 1]];
      const SpriteVertex& v2 = s.vertices[s.indices[i + 2]];
      const Rgba c{v0.color.r * tint.r, v0.color.g * tint.g, v0.color.b * tint.b, v0.color.a * tint.a};
      Triangle(at + v0.position * scale, at + v1.position * scale, at + v2.position * scale, c);
    }
  }
};

}  // namespace

std::vector<uint8_t> PromoArt::Paint() {
  Canvas cv{std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize * 4), kSize};
  // The sky, darker towards the top.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Falls from 1 at the bottom row to about 0.65 at the top.
      const float f = 1 - 0.35f * static_cast<float>(y) / kSize;
      const Rgba s = GameArt::kSky;
      cv.Blend(x, y, {s.r * f, s.g * f, s.b * f, 1});
    }
  // The staircase rising to the right: a tread and a riser per step, filled below.
  const Rgba stairs = GameArt::kStairs;
  const Rgba under{stairs.r * 0.25f, stairs.g * 0.25f, stairs.b * 0.3f, 1};
  float x = 0, y = 1.2f;
  for (int i = 0; i < 8; ++i) {
    // The first steps put the third tread at x 1.4 to 2.3 and height 1.2 + 0.3 + 0.35 = 1.85,
    // which is where the box position below comes from. The eight treads add up to 6, the full
    // kSpan, so changing a width shifts both.
    const float tread = i % 3 == 1 ? 0.5f : 0.9f, riser = 0.3f + 0.05f * static_cast<float>(i % 2);
    cv.Rect({x, 0}, {x + tread, y}, under);
    cv.Rect({x, y - 0.06f}, {x + tread, y}, stairs);
    cv.Rect({x + tread - 0.03f, y}, {x + tread + 0.03f, y + riser}, stairs);
    x += tread;
    y += riser;
  }
  // The box on the third tread, its head out and looking ahead; coins further up.
  const Vec2 box{1.85f, 1.85f + 0.5f};
  cv.Draw(GameArt::CatHead(), box + Vec2{0.05f, 0.62f}, 1.0f);
  cv.Draw(GameArt::BoxBody(), box, 1.0f, GameArt::kCardboard);
  cv.Draw(GameArt::BoxDetail(), box, 1.0f);
  cv.Draw(GameArt::Coin(), {3.9f, 3.0f}, 0.6f);
  cv.Draw(GameArt::Coin(), {4.8f, 3.5f}, 0.6f);
  // A gold band along the bottom.
  cv.Rect({0, 0}, {Canvas::kSpan, 0.25f}, GameArt::kGold);
  // A member is not moved implicitly on return; without std::move the whole buffer would be
  // copied.
  return std::move(cv.px);
}

const std::vector<unsigned char>& PromoArt::Png() {
  static const std::vector<unsigned char> png = PngFile::Encode(Paint(), kSize, kSize);
  return png;
}

}  // namespace hm
