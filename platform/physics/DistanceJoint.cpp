#include "platform/physics/DistanceJoint.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace hm {

DistanceJoint::DistanceJoint(const DistanceJoint& other)
    : Behaviour<DistanceJoint>(other),
      connectedBody(other.connectedBody),
      anchor(other.anchor),
      connectedAnchor(other.connectedAnchor),
      autoConfigureDistance(other.autoConfigureDistance),
      enableCollision(other.enableCollision),
      distance_(other.distance_),
      distanceSet_(other.distanceSet_) {}

void DistanceJoint::RemapReferences(const CloneMap& map) { connectedBody.Remap(map); }

void DistanceJoint::SetDistance(float d) {
  d = std::max(d, b2_linearSlop);
  distance_ = d;
  distanceSet_ = true;
  if (!joint_) return;
  auto* j = static_cast<b2DistanceJoint*>(joint_);
  // Box2D clamps min to max and max to min: move the bound on the side of the change first, or the
  // other one holds the joint at its old length.
  if (d < j->GetMaxLength()) {
    j->SetMinLength(d);
    j->SetMaxLength(d);
  } else {
    j->SetMaxLength(d);
    j->SetMinLength(d);
  }
  j->SetLength(d);
  j->GetBodyA()->SetAwake(true);
  j->GetBodyB()->SetAwake(true);
}

void DistanceJoint::OnEnable() {
  world_ = PhysicsWorld::Of(scene());
  if (world_) world_->Register(*this);
}

void DistanceJoint::OnDisable() {
  if (world_) world_->Unregister(*this);
}

void DistanceJoint::OnDestroy() {}

}  // namespace hm
