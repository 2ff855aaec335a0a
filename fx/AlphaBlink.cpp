/*
 * Advances a phase and folds it into the group's alpha. The early returns leave both untouched, so
 * a blink that was held resumes where it stopped.
 */
#include "fx/AlphaBlink.h"

#include "flow/MenuPanel.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/ui/UIGroup.h"
#include "shop/Shop.h"

namespace hm {

void AlphaBlink::Update() {
  if (!canvasGroup) return;
  if (MenuPanel::instance && MenuPanel::instance->bonusWindow && MenuPanel::instance->bonusWindow->activeSelf()) return;
  const Shop* shop = Shop::instance;
  if (shop && shop->isLoading) return;
  // Slower and shallower while a box is painted.
  const bool painting = shop && shop->isPainting;
  // At blinkSpeed 5 alpha rises from 0 to 1 in 0.2 s; while painting, 1.25 a second reaches 0.25.
  time_ += scene().clock().deltaTime * blinkSpeed * (painting ? 0.25f : 1.0f);
  canvasGroup->alpha = Mathf::PingPong(time_, painting ? 0.25f : 1.0f);
}

void AlphaBlink::RemapReferences(const CloneMap& map) { canvasGroup.Remap(map); }

}  // namespace hm
