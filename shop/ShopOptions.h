// How the shop's carousel is laid out and moves, and what painting costs (set by the scene).
#pragma once

#include "platform/Ref.h"

namespace hm {

class ScrollDetector;
class UIRect;

struct ShopOptions {
  /// One carousel item (an inactive template); its size drives the layout.
  Ref<UIRect> itemTemplate;
  /// Gap between neighbouring items, UI units; also the distance unit of the size effect.
  float horizontalOffset = 25;
  /// The strip holding every item; its anchored x is the scroll position.
  Ref<UIRect> content;
  /// Speed of the glide that centres the nearest box once the finger is lifted.
  float snapSpeed = 15;
  /// Items within scaleFactor x horizontalOffset of the centre are drawn at full size.
  float scaleFactor = 1;
  float scaleSpeed = 20;
  /// Price of painting a box, coins.
  int itemCost = 255;
  /// Tells whether the user is dragging the carousel.
  Ref<ScrollDetector> panel;
  /// Items farther than this from the centre fade out over `fadeWidth`, UI units: the UI has no
  /// clipping, and the strip must not spill over the buttons beside it.
  float visibleHalfWidth = 185;
  float fadeWidth = 70;
};

}  // namespace hm
