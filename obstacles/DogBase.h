// What both dogs share: a dog on a step hops straight up at irregular intervals, barks at a box that runs
// into it and knocks it away, and pushes the box down when it falls onto it from above. Its timing runs
// in the physics step. Concrete dogs derive through Behaviour<Derived, DogBase> and fill in the hooks
// where they differ: how they bark, what a landing does, the power of their regular hop.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class BarkEffect;
class Collider;
class Rigidbody;
class Transform;

class DogBase : public Component {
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

  DogBase();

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
  virtual void Bark(Vec3 player_pos);
  /// Makes the dog solid again after it jumped through the box (its collider was a trigger meanwhile).
  void EnableCollider();

  /// A touch with the box at `contact` is the dog falling onto it (a push, not a hit): the contact lies
  /// strictly below the dog's centre and the dog was moving down.
  static bool FallsOntoBox(Vec2 contact, Vec2 dogPos, float verticalVelocity) {
    return contact.y < dogPos.y && verticalVelocity < 0;
  }
  /// The ground time after a landing: a step of `offset` up or down (`up`), kept within [min, max].
  static float WalkDelay(float delay, float offset, bool up, float min, float max) {
    return Mathf::Clamp(up ? delay + offset : delay - offset, min, max);
  }

  // ---- Read access for tests ----
  float delay() const { return delay_; }
  float force() const { return force_; }
  bool grounded() const { return grounded_; }
  float hitTime() const { return hitTime_; }

 protected:
  /// Copies the tuning; the template never ran, so its state is the fresh one.
  DogBase(const DogBase& other) = default;

  /// The impulse of the regular hop once the ground time is over.
  virtual float HopPower() const { return force_; }
  /// Just after the dog fell onto the box, hopped off it and pushed it.
  virtual void OnPushedBox() {}
  /// A touch with anything but the box: by default a landing, and the ground time wanders a little.
  virtual void OnLanding(const Collision& collision);

  float delay_ = 0;
  float force_ = 0;
  bool grounded_ = false;
  Transform* thisT_ = nullptr;
  float verticalVelocity_ = 0;

 private:
  float groundTime_ = 0;
  Rigidbody* body_ = nullptr;
  ContactPoint contact_[1]{};  // only the first contact is used
  float hitTime_ = 0;
  Collider* col2d_ = nullptr;
  TagId playerTag_;
};

}  // namespace hm
