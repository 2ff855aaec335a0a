/*
 * Keeps a pointer to the installed font, which must outlive its use, and turns text into placed
 * glyph quads. LayoutText goes over the text twice: first for the line count, widest line and
 * height, then to place each line from the top down, with y growing upward. Nothing is wrapped or
 * clipped, so text too long for the rectangle runs past its edges.
 */
#include "platform/ui/Font.h"

namespace hm {
namespace {
const Font* g_font = nullptr;
}

const Font* Font::Default() { return g_font; }
void Font::Install(const Font* font) { g_font = font; }

const Glyph& Font::Get(char c) const {
  int i = static_cast<unsigned char>(c);
  // Each byte is looked up alone, so a UTF-8 character of two bytes draws as two '?'.
  if (i < kFirst || i > kLast) i = '?';
  return glyphs[static_cast<size_t>(i - kFirst)];
}

TextMetrics LayoutText(const Font& font, std::string_view text, float fontSize, TextAlign align, Vec2 rectMin,
                       Vec2 rectMax, float lineSpacing, std::vector<GlyphQuad>& out) {
  out.clear();
  TextMetrics m;
  if (font.pixelSize <= 0 || fontSize <= 0) return m;
  const float scale = fontSize / font.pixelSize;
  const float lineStep = font.LineHeight(fontSize) * lineSpacing;

  // Measure the lines first: alignment needs their widths.
  m.lines = 1;
  float lineWidth = 0;
  for (char c : text) {
    if (c == '\n') {
      m.width = std::max(m.width, lineWidth);
      lineWidth = 0;
      ++m.lines;
      continue;
    }
    lineWidth += font.Get(c).advance * scale;
  }
  m.width = std::max(m.width, lineWidth);
  const float ascent = font.ascent * scale, descent = font.descent * scale;
  m.height = ascent - descent + lineStep * static_cast<float>(m.lines - 1);

  const int a = static_cast<int>(align);
  // Relies on TextAlign listing its values in rows of three: LowerCenter is 7, giving column 1 and
  // row 2.
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  // In the middle case, a rectangle from 0 to 100 and a height of 20 put the top at 60 and the
  // bottom at 40.
  float top = row == 0 ? rectMax.y : row == 1 ? (rectMin.y + rectMax.y + m.height) * 0.5f : rectMin.y + m.height;
  float baseline = top - ascent;
  m.firstBaseline = {0, baseline};

  size_t lineStart = 0;
  bool firstLine = true;
  // With <=, an empty text or one ending in '\n' still gets its last, empty line, matching the
  // count above.
  while (lineStart <= text.size()) {
    size_t end = text.find('\n', lineStart);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(lineStart, end - lineStart);
    float w = 0;
    for (char c : line) w += font.Get(c).advance * scale;
    float x = column == 0 ? rectMin.x : column == 1 ? (rectMin.x + rectMax.x - w) * 0.5f : rectMax.x - w;
    if (firstLine) m.firstBaseline.x = x;
    firstLine = false;
    for (char c : line) {
      const Glyph& g = font.Get(c);
      if (c != ' ' && g.x1 > g.x0 && g.y1 > g.y0)
        out.push_back({{x + g.x0 * scale, baseline + g.y0 * scale}, {x + g.x1 * scale, baseline + g.y1 * scale},
                       {g.u0, g.v0}, {g.u1, g.v1}});
      x += g.advance * scale;
    }
    baseline -= lineStep;
    lineStart = end + 1;
  }
  return m;
}

}  // namespace hm
