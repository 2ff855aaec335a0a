// The box shop as the scene lays it out on the menu: the carousel strip on the left of the shop's place
// in the column, the balance, the action buttons and the worn mark on the right.
#pragma once

#include "platform/Math.h"

namespace hm {

class GameObject;
class MenuPanel;
class Scene;
class Shop;

namespace ShopLayoutValues {
/// One carousel item, reference units (the item template's size).
inline constexpr Vec2 kItem{90, 90};
/// The strip the carousel scrolls in: the left part of the shop's place.
inline constexpr Vec2 kStrip{300, 150};
}  // namespace ShopLayoutValues

/// The shop and its controls as children of `shop` (a rect of 520 x 150 in the menu's column), the
/// Shop component on `shop` itself. `menu` plays the buttons' click.
Shop& BuildShop(Scene& scene, GameObject& shop, MenuPanel& menu);

}  // namespace hm
