/*
 * Draws a label in two stages: the text is laid out into glyph quads in the rect's units, then the
 * same quads are emitted once per pass. An enabled outline adds four offset passes first, so the
 * text lands on top. Layout runs anew on each draw that shows something, into a buffer shared by
 * all labels.
 */
#include "platform/ui/UIText.h"

#include "platform/ui/UIOutline.h"
#include "platform/ui/UIRect.h"

namespace hm {
namespace {
// Labels are laid out one at a time on the main thread; one buffer serves them all.
std::vector<GlyphQuad>& Scratch() {
  static auto* quads = [] {
    auto* v = new std::vector<GlyphQuad>;
    v->reserve(1024);
    return v;
  }();
  return *quads;
}

void EmitQuads(DrawWriter& w, const std::vector<GlyphQuad>& quads, const Affine2& m, Vec2 offset, uint32_t rgba) {
  for (const GlyphQuad& q : quads) {
    // Offset before the map, so the outline's distance scales and turns with the label.
    Vec2 a = q.min + offset, b = q.max + offset;
    const Vec2 p[4] = {m.Apply(a), m.Apply({b.x, a.y}), m.Apply(b), m.Apply({a.x, b.y})};
    const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
    w.Quad(p, uv, rgba);
  }
}
}  // namespace

TextMetrics UIText::Layout(const UIRect& rect, std::vector<GlyphQuad>& out) const {
  const Font* font = Font::Default();
  if (!font) {
    // The shared buffer may still hold the previous label's quads, which Draw would otherwise emit
    // here.
    out.clear();
    return {};
  }
  return LayoutText(*font, text, fontSize, alignment, rect.rectMin(), rect.rectMax(), lineSpacing, out);
}

void UIText::Draw(DrawWriter& w, const UIRect& rect, float alpha) const {
  if (text.empty() || color.a * alpha <= 0) return;
  std::vector<GlyphQuad>& quads = Scratch();
  Layout(rect, quads);
  if (quads.empty()) return;
  const Affine2& m = rect.toPixels();
  if (const UIOutline* o = rect.outline(); o && o->isActiveAndEnabled()) {
    Rgba oc = o->effectColor;
    oc.a *= alpha;
    uint32_t rgba = PackColor(oc);
    Vec2 d = o->effectDistance;
    // A distance of (1, -1) gives (1, -1), (-1, -1), (1, 1) and (-1, 1).
    const Vec2 offsets[4] = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}};
    for (Vec2 off : offsets) EmitQuads(w, quads, m, off, rgba);
  }
  Rgba c = color;
  c.a *= alpha;
  EmitQuads(w, quads, m, {0, 0}, PackColor(c));
}

}  // namespace hm
