// A UI image: a flat rectangle (or a sprite stretched over the rect) in `color`, optionally filled only
// in part: `fillAmount` of the rect from the fill origin, horizontally or vertically (a water level, a
// progress bar).
#pragma once

#include <cstdint>

#include "platform/render/Sprite.h"
#include "platform/ui/UIGraphic.h"

namespace hm {

enum class FillMethod : uint8_t { None, Horizontal, Vertical };

class UIImage : public Behaviour<UIImage, UIGraphic> {
 public:
  /// Stretched over the rect; a plain rectangle when null.
  const Sprite* sprite = nullptr;
  FillMethod fillMethod = FillMethod::None;
  /// Share of the rect that shows, 0..1 (with a fill method).
  float fillAmount = 1;
  /// 0: fills from the left (bottom); 1: from the right (top).
  int fillOrigin = 0;

  void Draw(DrawWriter& w, const UIRect& rect, float alpha) const override;
};

}  // namespace hm
