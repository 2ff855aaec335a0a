// A boxing glove on a spring, set into a riser. It waits hidden in the wall, shoots out across the
// neighbouring tread, stays out a while and pulls back. A probe in front of it measures the free room, so
// the punch reaches what stands there (and a fist with no room at all removes itself). A box met while the
// glove shoots out is flung away horizontally; one that merely touches the glove gets an ordinary knock.
// The punch runs along the root's local -x; the generator mirrors the root (scale x -1) on falling stairs.
#pragma once

#include <array>

#include <cstdint>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class Collider;
class PolylineRenderer;
class Transform;

class Fist : public Behaviour<Fist> {
 public:
  // ---- Tuning ----
  /// Only for drawing the fist's extent in tools.
  float width = 0;
  /// Where the reach probe starts.
  Ref<Transform> checkerStart;
  /// The damaging collider (on the glove's object): on only while punching or clearly out.
  Ref<Collider> punchZone;
  /// Radius of the reach probe.
  float checkRadius = 0.1f;
  /// Layers the reach probe looks through (it sees every other layer).
  uint32_t ignoreLayer = 0;
  /// The moving glove, a child of the root; its object carries the glove's collider.
  Ref<Transform> fist;
  /// The spring between base and glove, stretched along its local x.
  Ref<Transform> spring;
  /// Local direction (and unit) of the punch: out is startPos + offset * offsetAmount. Along local -x.
  Vec3 offset{};
  /// The least reach when the probe finds nothing in front (SetDistance).
  float punchDistance = 0;
  /// The current reach, in units of `offset`.
  float offsetAmount = 0.5f;
  /// Speed of the glove shooting out and pulling back, local units per second.
  float drawSpeed = 5;
  float hideSpeed = 5;
  /// Seconds the glove stays out, and stays hidden (one draw each per fist).
  Length drawDelay;
  Length hideDelay;
  /// Hold after the glove hits the box while punching.
  float hitHideDelay = 0.2f;
  /// The arm from the glove back to the base; optional.
  Ref<PolylineRenderer> line;
  /// Set while the glove shoots out (and, after a hit, until it next reaches its full reach).
  bool punch = false;
  /// From the moment the glove is fully back until it is fully out again.
  bool hidden = true;

  // ---- Handlers ----
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  void RemapReferences(const CloneMap& map) override;

  /// The least reach when nothing stands in front; the generator's value for this stair.
  void SetDistance(float punch_distance);
  /// Nudges the glove `power` towards its base (negative: further out) and holds it there for
  /// `stop_duration` before it pulls back.
  void OnPunch(float power, float stop_duration);

  // ---- Read access ----
  bool disabled() const { return disable_; }
  float punchProgress() const { return punchProgress_; }
  float torqueDirection() const { return torqueDirection_; }
  /// The torque handed to the box with the last touch hit.
  float lastTorque() const { return lastTorque_; }
  /// The glove's local position when hidden.
  Vec3 startPos() const { return startPos_; }
  Vec3 targetPos() const { return targetPos_; }
  const CastHit& hit() const { return hit_; }

 private:
  void Step();
  void Probe();
  /// Where the glove may go on its way from `from` to `to` (local positions) without entering the box.
  Vec3 ClearOfTheBox(Vec3 from, Vec3 to) const;

  float draw_delay_ = 0;
  float hide_delay_ = 0;
  float delay_ = 0;
  Vec3 startPos_{};
  Vec3 targetPos_{};
  float time_ = 0;
  float torqueDirection_ = 0;
  float lastTorque_ = 0;
  ContactPoint contact_[1];
  Vec3 springScale_{1, 1, 1};
  float punchProgress_ = 0;
  Transform* thisT_ = nullptr;
  float punchDir_ = 0;
  bool disable_ = false;
  CastHit hit_;
  mutable std::array<CastHit, 8> castHits_{};  // the box's cast towards the glove
  bool initialized_ = false;
  TagId playerTag_ = Tags::Id("Player");
  TagId obstacleTag_ = Tags::Id("obstacle");
};

}  // namespace hm
