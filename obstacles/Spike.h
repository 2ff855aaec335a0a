// A blade set into a step: it comes out, stays out a while, sinks back in, stays hidden a while, for
// ever. While it rises, stands out or sinks its collider is live and knocks the box back, spinning it
// away from the side of the blade it touched. It sets itself up from its own values when it is created.
#pragma once

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class Collider;
class Transform;

class Spike : public Behaviour<Spike> {
 public:
  // ---- Tuning ----
  /// Footprint along the object's right axis, world units (what the blade covers of its step).
  float width = 0;
  /// Starts, at random, either out or hidden.
  bool randomStart = false;
  /// The damaging collider: on while the blade rises, off once it is fully hidden.
  Ref<Collider> spikeZone;
  /// The moving blade, a child moved in its parent's local space.
  Ref<Transform> spike;
  /// Local offset from the out position to the hidden one.
  Vec3 hideOffset{};
  /// Blade speed, local units per second.
  float spikeSpeed = 5;
  /// Seconds the blade stays hidden before it comes out (drawn once per spike).
  Length drawDelay;
  /// Seconds the blade stays out before it hides (drawn once per spike).
  Length hideDelay;

  // ---- Handlers ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  void RemapReferences(const CloneMap& map) override;

  // ---- Read access for tests ----
  bool hidden() const { return hidden_; }
  float hiddenTime() const { return draw_delay; }
  float outTime() const { return hide_delay; }
  float currentDelay() const { return delay_; }
  Vec3 drawPosition() const { return drawPos_; }
  Vec3 hidePosition() const { return hidePos_; }

 private:
  float draw_delay = 0;  // every hidden phase
  float hide_delay = 0;  // every out phase
  float delay_ = 0;      // the wait of the current phase
  Vec3 drawPos_{};
  Vec3 hidePos_{};
  bool hidden_ = false;
  float time_ = 0;  // since the last phase change, in Core::unscaledDeltaTime seconds
  float torqueDirection_ = 0;
  TagId playerTag_ = 0;
  ContactPoint contact_[1];
};

}  // namespace hm
