// A bitmap font: glyph metrics and an alpha atlas for the printable ASCII range, baked once from a
// TrueType file by the backend (platform/gl/FontBaker), and the text layout every label uses. The atlas
// also holds a solid block, so untextured shapes and glyphs share one texture and one batch.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace hm {

struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< quad relative to the pen on the baseline, pixels, y up
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< atlas coordinates of (x0, y0) and (x1, y1)
  float advance = 0;                     ///< pixels
};

class Font {
 public:
  static constexpr int kFirst = 32, kLast = 126;

  float pixelSize = 0;  ///< the size the glyphs were baked at
  float ascent = 0;     ///< pixels above the baseline
  float descent = 0;    ///< pixels below the baseline (negative)
  float lineGap = 0;
  std::array<Glyph, kLast - kFirst + 1> glyphs{};
  int atlasWidth = 0, atlasHeight = 0;
  std::vector<uint8_t> atlas;  ///< alpha, row 0 at v = 0
  Vec2 solidUV{0, 0};          ///< a texel of full alpha

  /// The glyph for `c`; characters outside the baked range draw as '?'.
  const Glyph& Get(char c) const;
  /// The distance between baselines at `fontSize` (before line spacing).
  float LineHeight(float fontSize) const { return (ascent - descent + lineGap) * fontSize / pixelSize; }

  /// The font labels use; null until the app installs one (labels then draw nothing).
  static const Font* Default();
  static void Install(const Font* font);
};

enum class TextAlign : uint8_t { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                                 LowerLeft, LowerCenter, LowerRight };

struct GlyphQuad {
  Vec2 min, max;      ///< in the rect's space
  Vec2 uvMin, uvMax;  ///< atlas coordinates of min and max
};

struct TextMetrics {
  int lines = 0;
  float width = 0;   ///< the widest line
  float height = 0;  ///< from the first line's ascent to the last line's descent
  Vec2 firstBaseline{};  ///< pen position at the start of the first line
};

/// Lays `text` out in the rectangle [rectMin, rectMax]: '\n' breaks lines, `lineSpacing` scales the
/// distance between baselines. Quads for visible glyphs are appended to `out` (cleared first).
TextMetrics LayoutText(const Font& font, std::string_view text, float fontSize, TextAlign align, Vec2 rectMin,
                       Vec2 rectMax, float lineSpacing, std::vector<GlyphQuad>& out);

}  // namespace hm
