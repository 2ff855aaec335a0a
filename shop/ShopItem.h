// One item of the shop's carousel, parallel to the shop's box of the same index.
#pragma once

#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class UIRect;

struct ShopItem {
  /// The copy of the item template, a child of the carousel's content.
  Ref<UIRect> rect;
  /// The content position that centres this item: the negated local position of `rect`.
  Vec2 position{};
  /// The item's current scale.
  Vec2 size{1, 1};
};

}  // namespace hm
