#include "obstacles/DogBase.h"

#include "core/Core.h"
#include "obstacles/BarkEffect.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/Player.h"

namespace hm {

namespace {
constexpr float kHopOffPower = 2;     // the small hop off the box
constexpr float kStuckTouch = 0.5f;   // seconds of touching the box before the dog gets off it
constexpr float kPassThrough = 0.35f; // seconds the collider stays off while jumping through the box
}  // namespace

DogBase::DogBase() : playerTag_(Tags::Id("Player")) {}

void DogBase::Start() {
  delay_ = Random::Range(delayMin, delayMax);
  force_ = Random::Range(forceMin, forceMax);
  body_ = gameObject().GetComponent<Rigidbody>();
  col2d_ = gameObject().GetComponent<Collider>();
  thisT_ = &transform();
}

void DogBase::RemapReferences(const CloneMap& map) { barkEffect.Remap(map); }

void DogBase::FixedUpdate() {
  if (grounded_) {
    groundTime_ += Core::unscaledDeltaTime();
    if (groundTime_ > delay_) Jump(HopPower());
  }
  verticalVelocity_ = body_->velocity().y;
}

void DogBase::Jump(float power) {
  grounded_ = false;
  groundTime_ = 0;
  hitTime_ = 0;
  body_->AddForce({0, power}, ForceMode::Impulse);
}

void DogBase::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject->CompareTag(playerTag_)) {
    OnLanding(collision);
    return;
  }
  collision.GetContacts(contact_, 1);
  Player* player = Player::instance;
  if (!player) return;
  if (FallsOntoBox(contact_[0].point, thisT_->position().xy(), verticalVelocity_)) {
    Jump(kHopOffPower);
    player->PushPlayer();
    OnPushedBox();
  } else {
    Bark(player->Position());
    player->Hit(&gameObject(), contact_[0].point, 3, 1, Random::Range(0.25f, 3.5f));
  }
}

void DogBase::OnLanding(const Collision&) {
  delay_ = WalkDelay(delay_, delayOffset, Random::Value() > 0.5f, delayMin, delayMax);
  grounded_ = true;
}

void DogBase::OnCollisionStay(const Collision& collision) {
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
    Invoke(&DogBase::EnableCollider, kPassThrough);
  }
}

void DogBase::EnableCollider() { col2d_->SetTrigger(false); }

void DogBase::Bark(Vec3 player_pos) {
  if (barkEffect) barkEffect->Bark(player_pos - thisT_->position());
}

}  // namespace hm
