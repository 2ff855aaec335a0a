// Base of the UI components that draw inside their object's rect (images, text labels). A graphic is
// also what a pointer hits: with `raycastTarget` set, it catches pointer events over its rect.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/DrawList.h"

namespace hm {

class UIRect;

class UIGraphic : public Component {
 public:
  Rgba color{1, 1, 1, 1};
  /// Catches the pointer over its rect (and so hides what lies below from it).
  bool raycastTarget = true;

  /// Draws into `w` with the rect's layout; `alpha` is the groups' opacity above it.
  virtual void Draw(DrawWriter& w, const UIRect& rect, float alpha) const = 0;

  void Awake() override;
  void OnDestroy() override;

 protected:
  UIGraphic() = default;
  UIGraphic(const UIGraphic&) = default;
};

}  // namespace hm
