// One drop of a water tap: swells at the spout, is released to fall, and splashes on whatever solid it
// meets. A drop on the box is a water hit. Either way it goes back to its tap's pool.
#pragma once

#include <limits>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/Transform.h"

namespace hm {

class Collider;
class ParticleEffect;
class Rigidbody;
class WaterTap;

class WaterDrop : public Behaviour<WaterDrop> {
 public:
  /// The tap whose pool this drop belongs to.
  Ref<WaterTap> tap;
  Ref<Transform> thisT;
  /// Kinematic while hanging at the spout, dynamic once released.
  Ref<Rigidbody> body;
  /// The splash effect's object and effect.
  Ref<Transform> hitT;
  Ref<ParticleEffect> hitFX;
  /// Length of the drawing aid below the drop (the ground check itself looks all the way down).
  float checkDist = 0.1f;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void RemapReferences(const CloneMap& map) override;

  /// Re-arms the tap (a drop that never fell cannot do it by its own release).
  void ResetTap();

 private:
  /// Back into the pool: no size, kinematic, switched off.
  void ResetDrop();

  TagId playerTag_ = 0;
  float groundY_ = -std::numeric_limits<float>::infinity();  // top of what the last probe found below
};

}  // namespace hm
