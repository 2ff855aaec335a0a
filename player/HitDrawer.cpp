/*
 * Clones randomly picked templates into the drawer's scene; Start makes the drawer reachable
 * through the static pointer.
 */
#include "player/HitDrawer.h"

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace hm {

HitDrawer* HitDrawer::instance = nullptr;

void HitDrawer::Start() { instance = this; }

void HitDrawer::OnDestroy() {
  // A drawer started later may already have taken the pointer, so only its current holder clears
  // it.
  if (instance == this) instance = nullptr;
}

GameObject& HitDrawer::DrawHit(Vec3 position) {
  const Transform& tmpl = *hits[static_cast<size_t>(Random::Range(0, static_cast<int>(hits.size())))];
  GameObject& mark = scene().Instantiate(tmpl.gameObject(), position);
  mark.transform().SetRotation(static_cast<float>(Random::Range(0, 360)));
  return mark;
}

}  // namespace hm
