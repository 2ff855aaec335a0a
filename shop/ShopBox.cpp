/*
 * Draws one carousel item in its own colour or the locked tint. Colour and lock state are both
 * kept, so the shop may set them in either order. StartPaint begins a run of cycling colours,
 * which Update ends on the bought colour.
 */
#include "shop/ShopBox.h"

#include <string>

#include "core/Core.h"
#include "platform/LooksRandom.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "shop/Shop.h"

namespace hm {

void ShopBox::RemapReferences(const CloneMap& map) {
  for (auto& s : boxSprites) s.Remap(map);
  coinsHud.Remap(map);
  paintEffect.Remap(map);
  paintCanvas.Remap(map);
  lockMark.Remap(map);
}

void ShopBox::Tint(Rgba color) {
  for (auto& s : boxSprites)
    if (s) s->color = color;
  if (coinsHud) coinsHud->color = Core::LabelColor(color);
}

void ShopBox::SetColor(int index, Rgba color) {
  color_ = color;
  Tint(locked_ ? lockedTint : color);
  if (coinsHud) coinsHud->text = std::to_string(index);
}

// The box's own colour stays in color_ while locked, so unlocking brings it back.
void ShopBox::SetLocked(bool locked) {
  locked_ = locked;
  if (lockMark) lockMark->SetActive(locked);
  Tint(locked ? lockedTint : color_);
}

void ShopBox::StartPaint(Rgba color) {
  random_color_ = color;
  color_ = color;
  hue_ = LooksRandom::Value();
  s_ = LooksRandom::Value();
  v_ = LooksRandom::Value();
  paint_ = true;
}

void ShopBox::Update() {
  const float u = Core::unscaledDeltaTime();
  if (paint_ && paintTime_ < paintDuration) {
    paintTime_ += u;
    blinkAmount_ = Mathf::MoveTowards(blinkAmount_, blinkSpeed, blinkGrow * u);
    // Each channel restarts at 0 after reaching 1. With blinkAmount_ at 2, hue crosses its range
    // in 0.5 s, saturation in 1 s, value in 2 s.
    hue_ = hue_ < 1 ? hue_ + blinkAmount_ * u : 0;
    s_ = s_ < 1 ? s_ + blinkAmount_ * 0.5f * u : 0;
    v_ = v_ < 1 ? v_ + blinkAmount_ * 0.25f * u : 0;
    Tint(Mathf::HSVToRGB(hue_, s_, v_));
  }
  // Tested again after the step above, so the frame that reaches paintDuration already shows the
  // final colour.
  if (paint_ && paintTime_ >= paintDuration) {
    paint_ = false;
    if (paintCanvas) paintCanvas->alpha = 1;
    Tint(random_color_);
    if (paintEffect) paintEffect->color = random_color_;
    endPaintTime_ = Core::unscaledTime();
    // Until this clears, the shop hides its select button and refuses another paint.
    if (Shop::instance) Shop::instance->isPainting = false;
  }
  // Full for effectDuration, then alpha falls by 1 per second.
  if (paintCanvas && paintCanvas->alpha > 0 && Core::unscaledTime() - endPaintTime_ > effectDuration)
    paintCanvas->alpha = Mathf::MoveTowards(paintCanvas->alpha, 0.0f, Time::deltaTime());
}

}  // namespace hm
