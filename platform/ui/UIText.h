// A text label: `text` in the installed font at `fontSize` reference units, aligned in its rect; '\n'
// breaks lines. An outline on the same object (UIOutline) draws behind it.
#pragma once

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/UIGraphic.h"

namespace hm {

class UIText : public Behaviour<UIText, UIGraphic> {
 public:
  std::string text;
  float fontSize = 40;
  TextAlign alignment = TextAlign::MiddleCenter;
  /// Scales the distance between baselines.
  float lineSpacing = 1;

  /// Lays the text out in `rect`'s space (no font installed: no quads).
  TextMetrics Layout(const UIRect& rect, std::vector<GlyphQuad>& out) const;
  void Draw(DrawWriter& w, const UIRect& rect, float alpha) const override;
};

}  // namespace hm
