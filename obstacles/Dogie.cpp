#include "obstacles/Dogie.h"

#include "core/Chance.h"
#include "core/Core.h"
#include "obstacles/BarkEffect.h"
#include "obstacles/Dog.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/Player.h"
#include "player/SpringEffect.h"

namespace hm {

namespace {
constexpr float kHopOffPower = 2;      // the small hop off the box
constexpr float kDominantPower = 1;    // the dominant dog's bounce on the spot
constexpr float kDominantDelay = 0.1f; // and its short wait between bounces
constexpr float kStuckTouch = 0.5f;    // seconds of touching the box before the dog gets off it
constexpr float kPassThrough = 0.35f;  // seconds the collider stays off while jumping through the box
}  // namespace

Dogie::Dogie() : playerTag_(Tags::Id("Player")) {}

void Dogie::Start() {
  delay_ = Random::Range(delayMin, delayMax);
  force_ = Random::Range(forceMin, forceMax);
  body_ = gameObject().GetComponent<Rigidbody>();
  col2d_ = gameObject().GetComponent<Collider>();
  thisT_ = &transform();
}

void Dogie::RemapReferences(const CloneMap& map) {
  barkEffect.Remap(map);
  spring.Remap(map);
  dialogue.Remap(map);
}

void Dogie::FixedUpdate() {
  if (grounded_) {
    groundTime_ += Core::unscaledDeltaTime();
    if (groundTime_ > delay_) Jump(dominate ? kDominantPower : force_);
  }
  verticalVelocity_ = body_->velocity().y;
}

void Dogie::Jump(float power) {
  grounded_ = false;
  groundTime_ = 0;
  hitTime_ = 0;
  body_->AddForce({0, power}, ForceMode::Impulse);
}

void Dogie::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject->CompareTag(playerTag_)) {
    collision.GetContacts(contact_, 1);
    Player* player = Player::instance;
    if (!player) return;
    if (Dog::FallsOntoBox(contact_[0].point, thisT_->position().xy(), verticalVelocity_)) {
      Jump(kHopOffPower);
      player->PushPlayer();
      dominate = Chance(dialogueChance);
      delay_ = kDominantDelay;
    } else {
      Bark(player->Position());
      player->Hit(&gameObject(), contact_[0].point, 3, 1, Random::Range(0.25f, 3.5f));
    }
    return;
  }
  // Something above, met while rising (a ceiling, a dog overhead), is no landing. Read into a slot of its
  // own: the box's buffer keeps the point its touch began with, which the hop-off below relies on.
  ContactPoint landing[1]{};
  collision.GetContacts(landing, 1);
  if (landing[0].point.y > thisT_->position().y && verticalVelocity_ > 0) return;
  if (spring) spring->Init();
  if (dominate) {
    if (dialogue) dialogue->SetActive(true);  // the ground time keeps its short value
  } else {
    delay_ = Dog::WalkDelay(delay_, delayOffset, Random::Value() > 0.5f, delayMin, delayMax);
  }
  grounded_ = true;
}

void Dogie::OnCollisionStay(const Collision& collision) {
  if (!collision.gameObject->CompareTag(playerTag_)) return;
  hitTime_ += Core::unscaledDeltaTime();
  if (hitTime_ <= kStuckTouch) return;
  // The point read when the touch began: below the dog, it lies on the box and hops off; otherwise the
  // box is on it or beside it, and the dog jumps through the box and turns solid once past it.
  if (contact_[0].point.y < thisT_->position().y) {
    Jump(kHopOffPower);
  } else {
    // "Off" as a trigger rather than switched off: a body whose only collider is off has no mass in the
    // physics engine, so neither the jump nor gravity would move it.
    col2d_->SetTrigger(true);
    Jump(force_);
    Invoke(&Dogie::EnableCollider, kPassThrough);
  }
}

void Dogie::EnableCollider() { col2d_->SetTrigger(false); }

void Dogie::Bark(Vec3 player_pos) {
  if (barkEffect) barkEffect->Bark(player_pos - thisT_->position());
}

}  // namespace hm
