/*
 * Plays one bark at a time: Start records the resting scale and the grown one, Bark rewinds to the
 * first and shows the lines at full alpha, and Update grows and fades them until bark_ drops.
 */
#include "obstacles/BarkEffect.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {

void BarkEffect::Start() {
  startColor_.a = 0;
  if (fxPivot) {
    initScale_ = fxPivot->localScale();
    targetScale_ = initScale_ + extraScale;
  }
  gameObject().SetActive(false);  // hidden until the first bark
}

void BarkEffect::RemapReferences(const CloneMap& map) {
  fxPivot.Remap(map);
  for (auto& l : lines) l.Remap(map);
}

// An `up` of (1, 0) gives atan2 0 and so a turn of -90 degrees, which lays local up along +x; a
// zero x and y keeps the previous rotation.
void BarkEffect::Bark(Vec3 up) {
  barkTime_ = Time::unscaledTime();
  if (fxPivot) {
    fxPivot->SetLocalScale(initScale_);
    // Local up along `up`: the fan opens towards the box.
    if (up.x != 0 || up.y != 0) fxPivot->SetRotation(std::atan2(up.y, up.x) * Mathf::Rad2Deg - 90);
    fxPivot->gameObject().SetActive(true);
  }
  startColor_.a = 1;
  SetColor(startColor_);
  bark_ = true;
}

void BarkEffect::Update() {
  if (!bark_) return;
  const float dt = Time::unscaledDeltaTime();
  if (fxPivot) fxPivot->SetLocalScale(Mathf::MoveTowards(fxPivot->localScale(), targetScale_, scaleSpeed * dt));
  if (Time::unscaledTime() - barkTime_ > fadeDelay) {
    SetColor(startColor_);
    // Lerp only nears 0, so the fade needs this cut-off to end.
    if (startColor_.a > 0.1f) {
      startColor_.a = Mathf::Lerp(startColor_.a, 0.0f, fadeSpeed * dt);
    } else {
      bark_ = false;
      gameObject().SetActive(false);
    }
  }
}

void BarkEffect::SetColor(Rgba color) {
  for (auto& l : lines)
    if (l) l->color = color;
}

}  // namespace hm
