// One coin of the level generator's pool. Lying on a stair it is a kinematic trigger that the box
// collects by touching it. Thrown out of the box after a hit it is a dynamic body that bounces down the
// stairs; for its first half second it sits on the box's own layer, which never meets the box, so the
// box cannot take it straight back, and afterwards it can be collected like any other coin. Switched off
// (collected, passed, or the level rebuilt) it lies still again, ready to be placed.
#pragma once

#include "core/Records.h"
#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class Rigidbody;

class Coin : public Behaviour<Coin> {
 public:
  /// Played on `throwSource` when the coin is thrown out of the box.
  SFX throwSFX;
  /// Played when the coin is collected. It lives on an object that stays on: a source on the coin
  /// itself would be cut off at once, since a collected coin switches off.
  Ref<AudioSource> collectSource;
  /// Plays `throwSFX`; on the coin, which stays on while it flies.
  Ref<AudioSource> throwSource;
  /// The coin's body: kinematic while it lies on a stair, dynamic while thrown.
  Ref<Rigidbody> body;
  /// Layer of a coin that can be collected.
  int coinLayer = 0;
  /// Layer of a coin during the first 0.5 s after it was thrown (one that never meets the box).
  int playerLalyer = 0;
  /// Scale of the impulse added on each bounce, along the reflected direction: 1 gives back the whole
  /// speed it came in with.
  float bounciness = 1;
  /// The layers of the ground a thrown coin bounces on: one with none of it under it has left the
  /// staircase (past its built end) and would fall for ever.
  uint32_t groundLayers = ~0u;

  void Awake() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;
  void RemapReferences(const CloneMap& map) override;

  /// Puts the coin into flight from where it stands with the impulse (force.x, force.y).
  void ThrowCoin(Vec3 force);
  /// Collectable again.
  void EnableCoin();

  /// The direction of the last bounce, z = 0 (zero before the first).
  Vec3 bounceDirection() const { return bounceDirection_; }

  /// Seconds after a throw before the coin can be collected.
  static constexpr float kPickUpDelay = 0.5f;

 private:
  TagId playerTag_ = 0;
  ContactPoint contact_[1]{};
  Vec3 bounceDirection_{};
};

}  // namespace hm
