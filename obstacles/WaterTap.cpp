/*
 * Cycles a tap between armed and idle. NextDrop notes the time and arms it; Update waits out the
 * delay, and MakeDrop then switches on one inactive drop of the pool, which disarms the tap. It
 * stays idle until NextDrop is called again.
 */
#include "obstacles/WaterTap.h"

#include "core/Chance.h"
#include "core/Core.h"
#include "flow/GameManager.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "player/Player.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"
#include "services/AdsController.h"

namespace hm {

void WaterTap::Start() {
  const int games = GameManager::instance ? GameManager::instance->gamesCount : 0;
  // The games count serves directly as a percentage: with adChance at 15, 7 games give 7 and 40
  // give 15.
  videoTapChance = Mathf::Clamp(static_cast<float>(games), 0.0f, adChance);
  if (Chance(videoTapChance) && AdsController::VideoReady()) {
    if (render) render->sprite = videoSprite;
    videoTap = true;
  }
  // Both draws are made even after SetUp, so a tap makes the same calls to Random either way.
  const float drawnRate = Random::Range(dropRate.min, dropRate.max);
  const float drawnSpeed = Random::Range(dropSpeed.min, dropSpeed.max);
  if (setUp_) return;  // the placement's values stand
  rate = drawnRate;
  speed = drawnSpeed;
  // A placed tap pauses `rate` between drops too: a steady drip the player can time a hop against,
  // where back-to-back drops would pin a box that lands under the tap until it drowns.
  delay_ = rate;
  NextDrop();
}

void WaterTap::Update() {
  if (drop_ && Core::time() > lastDropTime_ + delay_) MakeDrop();
}

void WaterTap::SetUp(float drop_rate, float drop_speed) {
  rate = drop_rate;
  speed = drop_speed;
  delay_ = drop_rate;
  setUp_ = true;
  NextDrop();
}

void WaterTap::NextDrop() {
  lastDropTime_ = Core::time();
  drop_ = true;
}

void WaterTap::MakeDrop() {
  for (const Ref<Transform>& d : drops) {
    if (!d || d->gameObject().activeSelf()) continue;
    d->SetPosition(spawner ? spawner->position() : transform().position());
    d->gameObject().SetActive(true);
    drop_ = false;
    return;
  }
}

void WaterTap::Drip() {
  if (!source || !dripSFX.clip || !Player::instance) return;
  const float d = (Player::instance->Position() - transform().position()).Length();
  // With a hearing distance of 6, a drip 1.5 units away plays at 0.75 of its volume, and one 6 or
  // more away is skipped.
  const float near = 1 - d / hearingDistance;
  if (near <= 0) return;
  Core::PlaySound(*source, {dripSFX.clip, dripSFX.volume * near, dripSFX.pitch}, 0);
}

void WaterTap::RemapReferences(const CloneMap& map) {
  render.Remap(map);
  source.Remap(map);
  spawner.Remap(map);
  // Left unmapped, a copied tap would switch on the template's drops.
  for (Ref<Transform>& d : drops) d.Remap(map);
}

}  // namespace hm
