// A rigid body: static, kinematic (moved by the game) or dynamic (moved by the engine). The body follows
// its object's transform when the game moves the transform, and the transform shows the body's motion
// after every physics step; frames draw it between its last two step poses. Angles are degrees.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Component.h"
#include "platform/Transform.h"
#include "platform/physics/PhysicsTypes.h"

class b2Body;

namespace hm {

class PhysicsWorld;

class Rigidbody : public Behaviour<Rigidbody> {
 public:
  /// Multiplier on the world's gravity.
  float gravityScale = 1;
  /// Velocity damping, 1/s.
  float linearDamping = 0;
  float angularDamping = 0.05f;
  /// Dynamic bodies never rotate when set.
  bool freezeRotation = false;
  /// A body at rest may sleep (costs nothing until something wakes it).
  bool sleepingAllowed = true;

  explicit Rigidbody(BodyType type = BodyType::Dynamic) : type_(type) {}
  /// Copies the settings, not the engine body (template copies get their own).
  Rigidbody(const Rigidbody& other);

  BodyType bodyType() const { return type_; }
  void SetBodyType(BodyType type);
  bool isKinematic() const { return type_ == BodyType::Kinematic; }
  /// Kinematic on: the game moves the body; off: the engine does (dynamic).
  void SetKinematic(bool kinematic) { SetBodyType(kinematic ? BodyType::Kinematic : BodyType::Dynamic); }

  /// World position of the body's origin (the object's position).
  Vec2 position() const;
  /// Teleports the body, and its object, at once.
  void SetPosition(Vec2 p);
  float rotation() const;
  void SetRotation(float degrees);
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  /// Degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  float speed() const { return velocity().Length(); }
  float mass() const;
  /// Centre of mass in the body's local space.
  Vec2 centerOfMass() const;
  void SetCenterOfMass(Vec2 local);
  Vec2 worldCenterOfMass() const;
  void SetGravityScale(float s);

  /// A force (applied over the next step) or an impulse, at the centre of mass. Dynamic bodies only.
  void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
  /// Torque in N·m (Force: over the next step) or angular impulse (Impulse). Dynamic bodies only.
  void AddTorque(float torque, ForceMode mode = ForceMode::Force);

  /// Casts every enabled, non-trigger collider of this body along `direction` over `distance`. Writes up
  /// to results.size() hits, nearest first, and returns how many. A collider already touching the body
  /// and in the way comes back at distance 0; surfaces the body only slides along are not hits.
  int Cast(Vec2 direction, const ContactFilter& filter, std::span<CastHit> results, float distance) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  void Apply();  // pushes the stored settings into the engine body
  void PullTransform() const;  // a transform moved since the last sync moves the body now
  void WakeAfterMove() const;
  void WakeTouching() const;  // the dynamic bodies it has a contact with
  void Settle() const;         // colliders waiting to be built are built (mass, centre): before forces
  PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  BodyType type_;
  Vec2 centerOfMass_{};
  bool customCenter_ = false;
  uint32_t id_ = 0;
  mutable uint32_t poseVersion_ = ~0u;
  mutable bool wakeNewPartners_ = false;  // set to a pose: what the next step finds it touching wakes
  HierarchyWatch watch_;  // whether its hierarchy moved since the last sync
  // Where the body started the last physics step and what its transform's version was at the end of
  // it: the two poses it is drawn between, while nothing else has moved it.
  Vec3 stepStartPosition_{};
  float stepStartRotation_ = 0;
  uint64_t stepStartedAt_ = 0;  // the number of the step whose start that is (0: none)
  // Its transform's version and the hierarchy's when that pose was read: an unchanged transform has the
  // same pose, so a body at rest is not read again every step.
  uint32_t stepStartVersion_ = ~0u;
  uint32_t stepStartHierarchy_ = ~0u;
  uint32_t stepEndVersion_ = 0;
  Vec2 queryPos_{};  // pose at the last kinematic contact query
  float queryAngle_ = 0;
  bool queryValid_ = false;
  bool inQuery_ = false;
  // Whether it moves alone (see PhysicsWorldImpl::MovesAlone), as of these counters.
  uint32_t aloneHierarchy_ = ~0u;
  uint32_t aloneMembership_ = ~0u;
  bool alone_ = false;
};

}  // namespace hm
