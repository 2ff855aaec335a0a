/*
 * Wraps the shared dog's bark in a change of sprite: a coroutine shows the barking pose, fires the
 * effect and goes back to idle.
 */
#include "obstacles/Dog.h"

#include "obstacles/BarkEffect.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {

void Dog::Start() {
  if (render) render->sprite = idle;
  // Sets thisT_, which BarkRoutine dereferences to aim the effect.
  DogBase::Start();
}

void Dog::RemapReferences(const CloneMap& map) {
  DogBase::RemapReferences(map);
  render.Remap(map);
}

void Dog::Bark(Vec3 player_pos) { StartCoroutine(BarkRoutine(player_pos)); }

Routine Dog::BarkRoutine(Vec3 player_pos) {
  if (render) render->sprite = bark;
  if (barkEffect) barkEffect->Bark(player_pos - thisT_->position());
  co_await WaitSeconds(0.1f);
  if (render) render->sprite = idle;
}

}  // namespace hm
