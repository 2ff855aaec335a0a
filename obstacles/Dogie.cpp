#include "obstacles/Dogie.h"

#include "core/Chance.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "player/SpringEffect.h"

namespace hm {

namespace {
constexpr float kDominantPower = 1;    // the dominant dog's bounce on the spot
constexpr float kDominantDelay = 0.1f; // and its short wait between bounces
}  // namespace

void Dogie::RemapReferences(const CloneMap& map) {
  DogBase::RemapReferences(map);
  spring.Remap(map);
  dialogue.Remap(map);
}

float Dogie::HopPower() const { return dominate ? kDominantPower : force_; }

void Dogie::OnPushedBox() {
  dominate = Chance(dialogueChance);
  delay_ = kDominantDelay;
}

void Dogie::OnLanding(const Collision& collision) {
  // Something above, met while rising (a ceiling, a dog overhead), is no landing. Read into a slot of its
  // own: the box's buffer keeps the point its touch began with, which the hop-off relies on.
  ContactPoint landing[1]{};
  collision.GetContacts(landing, 1);
  if (landing[0].point.y > thisT_->position().y && verticalVelocity_ > 0) return;
  if (spring) spring->Init();
  if (dominate) {
    if (dialogue) dialogue->SetActive(true);  // the ground time keeps its short value
  } else {
    delay_ = WalkDelay(delay_, delayOffset, Random::Value() > 0.5f, delayMin, delayMax);
  }
  grounded_ = true;
}

}  // namespace hm
