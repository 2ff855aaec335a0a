/*
 * Computes world poses by walking the parent chain, since only local values are stored. Points go
 * up by scale, rotation, then offset, and come down by the inverse steps in reverse order. World
 * setters convert to local values and leave change counting to the local setters. Drawn poses stop
 * at the nearest transform whose own drawn pose still holds.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"

namespace hm {
namespace {
// Turns x and y and keeps z: (1, 0) by 90 degrees gives (0, 1).
Vec3 Rotate(Vec3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * Mathf::Deg2Rad;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
// A zero scale gives 0 on that axis instead of infinity or NaN.
Vec3 DivideSafe(Vec3 v, Vec3 s) {
  return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0};
}
}  // namespace

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Read before parent_ changes, because the world pose is computed through it.
  Vec3 worldPos = position();
  float worldRot = rotation();
  Vec3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  owner_.RefreshActive();
  ++hierarchyEdits;
  if (worldPositionStays) {
    // World x 7 under an unrotated parent at x 3 with scale 2 becomes local (7 - 3) / 2 = 2.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent_ ? worldRot - parent_->rotation() : worldRot;
    localScale_ = parent_ ? DivideSafe(worldScale, parent_->lossyScale()) : worldScale;
  }
  // Comes after relinking, so the new root counts the edit; watchers of the old hierarchy notice
  // through hierarchyEdits.
  Touch();
}

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

float Transform::rotation() const {
  return parent_ ? parent_->rotation() + localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const {
  return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 world) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world); }

void Transform::SetRotation(float worldDegrees) {
  SetLocalRotation(parent_ ? worldDegrees - parent_->rotation() : worldDegrees);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 inParent = localPosition_ + Rotate(Scale(localScale_, local), localRotation_);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  return DivideSafe(Rotate(inParent - localPosition_, -localRotation_), localScale_);
}

Vec3 Transform::TransformDirection(Vec3 local) const { return Rotate(local, rotation()); }
Vec3 Transform::InverseTransformDirection(Vec3 world) const { return Rotate(world, -rotation()); }

Vec3 Transform::drawnPosition() const {
  if (const DrawnPose* d = drawnPose()) return d->position;
  return parent_ ? parent_->DrawnTransformPoint(localPosition_) : localPosition_;
}

float Transform::drawnRotation() const {
  if (const DrawnPose* d = drawnPose()) return d->rotation;
  return parent_ ? parent_->drawnRotation() + localRotation_ : localRotation_;
}

Vec3 Transform::DrawnTransformPoint(Vec3 local) const {
  // A drawn pose is a world pose: it stands in for the whole chain above it (scale included).
  if (const DrawnPose* d = drawnPose()) return d->position + Rotate(Scale(lossyScale(), local), d->rotation);
  Vec3 inParent = localPosition_ + Rotate(Scale(localScale_, local), localRotation_);
  return parent_ ? parent_->DrawnTransformPoint(inParent) : inParent;
}

void Transform::SetDrawnPose(Vec3 worldPosition, float worldDegrees) {
  drawn_ = {worldPosition, worldDegrees};
  // Any later set here or on an ancestor changes version(), and drawnPose() then returns null.
  drawnVersion_ = version();
  drawnSet_ = true;
}

// Sums the counters up the chain: 2 here and 3 above give 5, and one parent move makes it 6.
// Compare for equality only, since re-parenting can lower the sum.
uint32_t Transform::version() const {
  uint32_t v = version_;
  for (const Transform* p = parent_; p; p = p->parent_) v += p->version_;
  return v;
}

}  // namespace hm
