// Keeps a body at a fixed distance from an anchor (a point on another body, or a point in the world).
// The distance may be changed every step, longer or shorter.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

class b2Joint;

namespace hm {

class PhysicsWorld;
class Rigidbody;

class DistanceJoint : public Behaviour<DistanceJoint> {
 public:
  /// The other end's body; none means `connectedAnchor` is a world point.
  Ref<Rigidbody> connectedBody;
  /// The joint's end on this body, in its local space.
  Vec2 anchor{};
  /// The other end: local to `connectedBody`, or a world point.
  Vec2 connectedAnchor{};
  /// When set, the distance is taken from the two ends' positions when the joint is created.
  bool autoConfigureDistance = true;
  /// The two bodies collide with each other.
  bool enableCollision = false;

  DistanceJoint() = default;
  DistanceJoint(const DistanceJoint& other);

  float distance() const { return distance_; }
  void SetDistance(float d);

  void RemapReferences(const CloneMap& map) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  PhysicsWorld* world_ = nullptr;
  b2Joint* joint_ = nullptr;
  float distance_ = 1;
  bool distanceSet_ = false;
};

}  // namespace hm
