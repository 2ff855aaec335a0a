/*
 * Turns the rect's laid-out area into triangles. The fill first narrows the rectangle in the
 * rect's own units, then either the sprite's mesh or one solid quad goes through the rect's pixel
 * map.
 */
#include "platform/ui/UIImage.h"

#include "platform/ui/UIRect.h"

namespace hm {

void UIImage::Draw(DrawWriter& w, const UIRect& rect, float alpha) const {
  Rgba c = color;
  c.a *= alpha;
  if (c.a <= 0) return;
  Vec2 lo = rect.rectMin(), hi = rect.rectMax();
  if (fillMethod != FillMethod::None) {
    float f = Mathf::Clamp01(fillAmount);
    if (f <= 0) return;
    bool h = fillMethod == FillMethod::Horizontal;
    // References into lo and hi, so moving one edge narrows the rectangle in place: for x from -50
    // to 50 and a fill of 0.25, origin 0 leaves -50 to -25, another origin 25 to 50.
    float& from = h ? lo.x : lo.y;
    float& to = h ? hi.x : hi.y;
    float len = to - from;
    if (fillOrigin == 0) to = from + len * f;
    else from = to - len * f;
  }
  const Affine2& m = rect.toPixels();
  if (sprite && !sprite->empty()) {
    // The sprite's bounds map onto the whole rect; a fill then crops nothing but the rect's area is
    // already narrowed, so a filled sprite image is squeezed rather than cut.
    Vec2 sMin = sprite->boundsMin, sSize = sprite->size();
    Vec2 size = hi - lo;
    // Applied right to left: sprite corner to zero, scale, move to lo, then pixels. A sprite
    // without width or height scales by 0 instead of dividing by it.
    Affine2 fit = m * Affine2::Translate(lo) *
                  Affine2::Scale({sSize.x > 0 ? size.x / sSize.x : 0, sSize.y > 0 ? size.y / sSize.y : 0}) *
                  Affine2::Translate(-sMin);
    uint16_t base = w.Reserve(static_cast<int>(sprite->vertices.size()));
    for (const SpriteVertex& v : sprite->vertices)
      w.Vertex(fit.Apply(v.position), PackColor({v.color.r * c.r, v.color.g * c.g, v.color.b * c.b, v.color.a * c.a}));
    for (size_t i = 0; i + 2 < sprite->indices.size(); i += 3)
      w.Triangle(static_cast<uint16_t>(base + sprite->indices[i]), static_cast<uint16_t>(base + sprite->indices[i + 1]),
                 static_cast<uint16_t>(base + sprite->indices[i + 2]));
    return;
  }
  const Vec2 p[4] = {m.Apply(lo), m.Apply({hi.x, lo.y}), m.Apply(hi), m.Apply({lo.x, hi.y})};
  const Vec2 uv[4] = {w.solidUV, w.solidUV, w.solidUV, w.solidUV};
  w.Quad(p, uv, PackColor(c));
}

}  // namespace hm
