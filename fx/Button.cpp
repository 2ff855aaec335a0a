/*
 * Sets the pressed scale at once on pointer down, then lets Update ease it back even while the
 * press is held. Start must run first, as it derives both scales.
 */
#include "fx/Button.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Transform.h"

namespace hm {

void Button::Start() {
  if (!targetRect) targetRect = &transform();
  initScale_ = targetRect->localScale();
  pressedScale_ = initScale_ + scaleOffset;
}

void Button::Raise(const std::vector<std::function<void()>>& events) {
  for (const auto& f : events)
    if (f) f();
}

void Button::OnPointerDown(const PointerEventData&) {
  if (targetRect) targetRect->SetLocalScale(pressedScale_);
  Raise(OnDown);
}

void Button::OnPointerUp(const PointerEventData&) { Raise(OnUp); }
void Button::OnPointerClick(const PointerEventData&) { Raise(OnClick); }

void Button::Update() {
  if (!targetRect) return;
  // With no scaleOffset the scale is left alone, so other code may animate it.
  if (initScale_.x == pressedScale_.x && initScale_.y == pressedScale_.y && initScale_.z == pressedScale_.z) return;
  // At speed 15 a 0.02 s frame closes 0.3 of the remaining gap.
  targetRect->SetLocalScale(Mathf::Lerp(targetRect->localScale(), initScale_, speed * scene().clock().unscaledDeltaTime));
}

void Button::RemapReferences(const CloneMap& map) { targetRect.Remap(map); }

}  // namespace hm
