/*
 * Rasterises sprites on the CPU. Draw turns each index triple into a triangle in picture units,
 * Triangle scales it to pixels and tests pixel centres, and Blend mixes each covered pixel into
 * the buffer. Later calls paint over earlier ones, so call order is the only depth.
 */
#include "fx/ArtPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Sprite.h"

namespace hm {

ArtPainter::ArtPainter(int size, float span)
    : px_(static_cast<size_t>(size) * static_cast<size_t>(size) * 4), size_(size), span_(span) {}

void ArtPainter::Blend(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= size_ || y >= size_ || c.a <= 0) return;
  // Rows are stored top first while y counts up: with size_ 4, y = 0 lands in row 3.
  uint8_t* p = &px_[(static_cast<size_t>(size_ - 1 - y) * static_cast<size_t>(size_) + static_cast<size_t>(x)) * 4];
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  const float src[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<uint8_t>(std::lround(std::clamp(src[i], 0.0f, 1.0f) * 255 * a + p[i] * (1 - a)));
  // Opaque however faint the colour: white at alpha 0.5 over an untouched pixel gives 128 grey,
  // alpha 255.
  p[3] = 255;
}

void ArtPainter::Triangle(Vec2 a, Vec2 b, Vec2 c, Rgba colour) {
  const float k = static_cast<float>(size_) / span_;
  a = a * k, b = b * k, c = c * k;
  const int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))), x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
  const int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))), y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
  // Twice the signed area. Dividing by it keeps the weights positive inside for either winding;
  // zero would divide by zero.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0) return;
  for (int y = std::max(y0, 0); y <= std::min(y1, size_ - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, size_ - 1); ++x) {
      const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
      const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) Blend(x, y, colour);
    }
}

void ArtPainter::Rect(Vec2 lo, Vec2 hi, Rgba c) {
  Triangle(lo, {hi.x, lo.y}, hi, c);
  Triangle(lo, hi, {lo.x, hi.y}, c);
}

void ArtPainter::Draw(const Sprite& s, Vec2 at, float scale, Rgba tint) {
  // One or two leftover indices are ignored.
  for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
    const SpriteVertex& v0 = s.vertices[s.indices[i]];
    const SpriteVertex& v1 = s.vertices[s.indices[i + 1]];
    const SpriteVertex& v2 = s.vertices[s.indices[i + 2]];
    const Rgba c{v0.color.r * tint.r, v0.color.g * tint.g, v0.color.b * tint.b, v0.color.a * tint.a};
    Triangle(at + v0.position * scale, at + v1.position * scale, at + v2.position * scale, c);
  }
}

}  // namespace hm
