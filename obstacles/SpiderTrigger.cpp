/*
 * Sets the spider off while the tagged box stays in the area, with `canAttack` as a latch that
 * leaving re-arms, and matches the mask to the hold every frame.
 */
#include "obstacles/SpiderTrigger.h"

#include "flow/GameManager.h"
#include "obstacles/Spider.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/render/SpriteMask.h"
#include "player/Player.h"

namespace hm {

SpiderTrigger::SpiderTrigger() : playerTag_(Tags::Id("Player")) {}

void SpiderTrigger::RemapReferences(const CloneMap& map) {
  thisT.Remap(map);
  playerMask.Remap(map);
  spider.Remap(map);
}

bool SpiderTrigger::Holding() const {
  return Player::instance && thisT && Player::instance->Spider() == thisT.get();
}

void SpiderTrigger::Update() {
  if (playerMask) playerMask->SetEnabled(Holding());
}

void SpiderTrigger::OnTriggerStay(Collider& other) {
  if (!other.CompareTag(playerTag_)) return;
  const bool menu = GameManager::instance && GameManager::instance->menu;
  // The menu leaves the latch armed, so a box already inside when it closes still counts.
  // Otherwise the latch drops even if Attack() declines.
  if (!Holding() && canAttack && !menu) {
    canAttack = false;
    if (spider) spider->Attack();
  }
}

void SpiderTrigger::OnTriggerExit(Collider& other) {
  if (other.CompareTag(playerTag_)) canAttack = true;
}

}  // namespace hm
