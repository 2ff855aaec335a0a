#include "platform/physics/Collider.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace hm {

// Every collider holds at least one shape: room for it from the start, so one that first switches on in the
// middle of a run (a pooled coin, a water drop, a glove's stop) builds its shape without allocating.
Collider::Collider() { fixtures_.reserve(1); }

Collider::Collider(const Collider& other)
    : Component(other),
      friction(other.friction),
      bounciness(other.bounciness),
      density(other.density),
      isTrigger_(other.isTrigger_) {
  fixtures_.reserve(1);  // the copy of an obstacle is where its allocations belong
}

void Collider::ReserveShapes(size_t count) {
  fixtures_.reserve(count);
  shapeEnds_.reserve(2 * count);
}

Collider::~Collider() {
  if (world_ && registered_) world_->Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  for (b2Fixture* f : fixtures_) f->SetSensor(trigger);
  if (world_) world_->impl().Restructured(*this);
}

bool Collider::WorldBounds(Vec2& min, Vec2& max) const {
  bool any = false;
  for (const b2Fixture* f : fixtures_) {
    const b2Shape* shape = f->GetShape();
    for (int child = 0; child < shape->GetChildCount(); ++child) {
      b2AABB box;
      shape->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
      const Vec2 lo{box.lowerBound.x, box.lowerBound.y}, hi{box.upperBound.x, box.upperBound.y};
      min = any ? Vec2{std::min(min.x, lo.x), std::min(min.y, lo.y)} : lo;
      max = any ? Vec2{std::max(max.x, hi.x), std::max(max.y, hi.y)} : hi;
      any = true;
    }
  }
  return any;
}

TagId Collider::tag() const { return gameObject().tag(); }
int Collider::layer() const { return gameObject().layer(); }

void Collider::MarkShapeChanged() {
  dirty_ = true;
  if (world_) world_->MarkDirty(*this);
}

void Collider::OnEnable() {
  world_ = PhysicsWorld::Of(scene());
  if (world_ && !registered_) world_->Register(*this);
}

void Collider::OnDisable() {
  if (world_ && registered_) world_->Unregister(*this);
}

void Collider::OnDestroy() {
  if (world_ && registered_) world_->Unregister(*this);
}

}  // namespace hm
