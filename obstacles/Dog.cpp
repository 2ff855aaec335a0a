#include "obstacles/Dog.h"

#include "core/Core.h"
#include "obstacles/BarkEffect.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/SpriteRenderer.h"
#include "player/Player.h"

namespace hm {

namespace {
constexpr float kHopOffPower = 2;     // the small hop off the box
constexpr float kStuckTouch = 0.5f;   // seconds of touching the box before the dog gets off it
constexpr float kPassThrough = 0.35f; // seconds the collider stays off while jumping through the box
}  // namespace

Dog::Dog() : playerTag_(Tags::Id("Player")) {}

void Dog::Start() {
  if (render) render->sprite = idle;
  delay_ = Random::Range(delayMin, delayMax);
  force_ = Random::Range(forceMin, forceMax);
  body_ = gameObject().GetComponent<Rigidbody>();
  col2d_ = gameObject().GetComponent<Collider>();
  thisT_ = &transform();
}

void Dog::RemapReferences(const CloneMap& map) {
  render.Remap(map);
  barkEffect.Remap(map);
}

void Dog::FixedUpdate() {
  if (grounded_) {
    groundTime_ += Core::unscaledDeltaTime();
    if (groundTime_ > delay_) Jump(force_);
  }
  verticalVelocity_ = body_->velocity().y;
}

void Dog::Jump(float power) {
  grounded_ = false;
  groundTime_ = 0;
  hitTime_ = 0;
  body_->AddForce({0, power}, ForceMode::Impulse);
}

void Dog::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject->CompareTag(playerTag_)) {
    collision.GetContacts(contact_, 1);
    Player* player = Player::instance;
    if (!player) return;
    if (FallsOntoBox(contact_[0].point, thisT_->position().xy(), verticalVelocity_)) {
      Jump(kHopOffPower);
      player->PushPlayer();
    } else {
      Bark(player->Position());
      player->Hit(&gameObject(), contact_[0].point, 3, 1, Random::Range(0.25f, 3.5f));
    }
    return;
  }
  // A landing: the ground time wanders a little.
  delay_ = WalkDelay(delay_, delayOffset, Random::Value() > 0.5f, delayMin, delayMax);
  grounded_ = true;
}

void Dog::OnCollisionStay(const Collision& collision) {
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
    Invoke(&Dog::EnableCollider, kPassThrough);
  }
}

void Dog::EnableCollider() { col2d_->SetTrigger(false); }

void Dog::Bark(Vec3 player_pos) { StartCoroutine(BarkRoutine(player_pos)); }

Routine Dog::BarkRoutine(Vec3 player_pos) {
  if (render) render->sprite = bark;
  if (barkEffect) barkEffect->Bark(player_pos - thisT_->position());
  co_await WaitSeconds(0.1f);
  if (render) render->sprite = idle;
}

}  // namespace hm
