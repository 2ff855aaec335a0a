/*
 * Fade sets a deadline on the unscaled clock; once it has passed, Update eases the group's alpha
 * towards zero.
 */
#include "flow/FadeOut.h"

#include "platform/Math.h"
#include "platform/Time.h"
#include "platform/ui/UIGroup.h"

namespace hm {

FadeOut* FadeOut::instance = nullptr;

void FadeOut::OnEnable() {
  instance = this;
  if (canvasGroup) canvasGroup->alpha = startAlpha;
}

void FadeOut::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void FadeOut::Update() {
  if (!canvasGroup) return;
  // At speed 3 a 0.02 s frame removes 6% of the remaining alpha, so the fade slows as it clears.
  if (Time::unscaledTime() > fadeTime_)
    canvasGroup->alpha = Mathf::Lerp(canvasGroup->alpha, 0.0f, speed * Time::deltaTime());
}

void FadeOut::Fade(float delay) {
  if (canvasGroup) canvasGroup->alpha = 1;
  fadeTime_ = Time::unscaledTime() + delay;
}

}  // namespace hm
