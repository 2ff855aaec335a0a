// The springy dog: hops and barks like Dog, but instead of a barking pose it stretches its visual on
// every landing (SpringEffect). Landing on the box may make it dominant: it then bounces on the spot
// with small hops and says something in a speech bubble at every landing.
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class BarkEffect;
class Collider;
class Rigidbody;
class SpringEffect;
class Transform;

class Dogie : public Behaviour<Dogie> {
 public:
  // ---- Tuning ----
  /// Editor aids only: lengths of debug lines along the object's right and up axes.
  float width = 0;
  float height = 0;
  Ref<BarkEffect> barkEffect;
  /// Bounds of the jump impulse, drawn once per dog.
  float forceMin = 3;
  float forceMax = 8;
  /// Bounds of the time on the ground between hops, seconds.
  float delayMin = 2;
  float delayMax = 4;
  /// Step of the random walk of the ground time at each landing.
  float delayOffset = 0.1f;
  /// The springy visual, restarted at every landing.
  Ref<SpringEffect> spring;
  /// Dominant: small hops on the spot and the speech bubble at every landing.
  bool dominate = false;
  /// Chance in percent of turning dominant when landing on the box.
  float dialogueChance = 25;
  /// The speech bubble; switched on here, never off (it hides itself).
  Ref<GameObject> dialogue;

  Dogie();

  // ---- Handlers ----
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionStay(const Collision& collision) override;
  void RemapReferences(const CloneMap& map) override;

  // ---- For others ----
  /// Leaves the ground with an upward impulse of `power`.
  void Jump(float power);
  /// Barks towards the world point `player_pos`.
  void Bark(Vec3 player_pos);
  /// Makes the dog solid again after it jumped through the box (its collider was a trigger meanwhile).
  void EnableCollider();

  // ---- Read access for tests ----
  float delay() const { return delay_; }
  float force() const { return force_; }
  bool grounded() const { return grounded_; }

 private:
  float delay_ = 0;
  float force_ = 0;
  float groundTime_ = 0;
  bool grounded_ = false;
  Rigidbody* body_ = nullptr;
  ContactPoint contact_[1]{};  // only the first contact is used
  float hitTime_ = 0;
  Collider* col2d_ = nullptr;
  Transform* thisT_ = nullptr;
  float verticalVelocity_ = 0;
  TagId playerTag_;
};

}  // namespace hm
