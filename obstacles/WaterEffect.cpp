/*
 * Polls the player's water hits each frame and turns them into a fill level and an opacity. The
 * level is written only while there are hits, so it outlasts them and keeps the fade running.
 */
#include "obstacles/WaterEffect.h"

#include "core/Core.h"
#include "platform/Scene.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "player/Player.h"

namespace hm {

WaterEffect* WaterEffect::instance = nullptr;

void WaterEffect::Start() {
  instance = this;
  waterStep_ = 0.2f;
}

void WaterEffect::Update() {
  if (!waterFX || !waterCanvas) return;
  hits_ = Player::instance ? Player::instance->WaterHits() : 0;
  if (hits_ >= 1) {
    waterCanvas->alpha = 1;
    // Three hits give 0.2 * 3 = 0.6 of the image.
    waterFX->fillAmount = waterStep_ * static_cast<float>(hits_);
  } else if (waterFX->fillAmount > 0) {
    // Dry again: the water fades where it stands rather than draining.
    waterCanvas->alpha = Mathf::MoveTowards(waterCanvas->alpha, 0.0f, fadeOutSpeed * Core::unscaledDeltaTime());
  }
}

void WaterEffect::ResetWater() {
  if (waterCanvas) waterCanvas->alpha = 0;
}

void WaterEffect::OnDestroy() {
  // An older overlay must not clear the pointer once a newer one has taken it.
  if (instance == this) instance = nullptr;
}

void WaterEffect::RemapReferences(const CloneMap& map) {
  waterFX.Remap(map);
  waterCanvas.Remap(map);
}

}  // namespace hm
