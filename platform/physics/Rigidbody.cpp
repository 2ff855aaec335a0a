#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace hm {

// The world, engine body, id and recorded pose version keep their defaults, so the copy never
// shares the source's engine body.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Behaviour<Rigidbody>(other),
      gravityScale(other.gravityScale),
      linearDamping(other.linearDamping),
      angularDamping(other.angularDamping),
      freezeRotation(other.freezeRotation),
      sleepingAllowed(other.sleepingAllowed),
      type_(other.type_),
      centerOfMass_(other.centerOfMass_),
      customCenter_(other.customCenter_) {}

void Rigidbody::OnEnable() {
  world_ = PhysicsWorld::Of(scene());
  if (world_) world_->Register(*this);
}

// Leaves body_ in place: the engine body is given up in OnDestroy, not here.
void Rigidbody::OnDisable() {
  if (world_) world_->Unregister(*this);
}

void Rigidbody::OnDestroy() {
  if (world_ && body_) world_->DestroyBody(*this);
  body_ = nullptr;
}

// The order matters: in Box2D a change of type or of fixed rotation recomputes the mass data from
// the fixtures, so a custom centre has to be written after both.
void Rigidbody::Apply() {
  if (!body_) return;
  b2BodyType t = type_ == BodyType::Static ? b2_staticBody
                 : type_ == BodyType::Kinematic ? b2_kinematicBody
                                                : b2_dynamicBody;
  body_->SetType(t);  // a no-op when unchanged
  body_->SetGravityScale(gravityScale);
  body_->SetLinearDamping(linearDamping);
  body_->SetAngularDamping(angularDamping);
  body_->SetFixedRotation(freezeRotation);
  body_->SetSleepingAllowed(sleepingAllowed);
  if (customCenter_ && t == b2_dynamicBody) {
    // Keep the inertia about the centre: Box2D's mass data holds it about the body origin.
    b2MassData md;
    body_->GetMassData(&md);
    b2Vec2 c = ToB2(centerOfMass_);
    // Parallel axis theorem, out of the old centre and into the new one. With mass 2, old centre
    // (0,0), I 3 and new centre (1,0), this gives 3 - 0 + 2 = 5; SetMassData takes the 2 off again
    // and the inertia about the centre is still 3.
    md.I = md.I - md.mass * b2Dot(md.center, md.center) + md.mass * b2Dot(c, c);
    md.center = c;
    body_->SetMassData(&md);
  }
}

void Rigidbody::SetBodyType(BodyType type) {
  if (type == type_) return;
  type_ = type;
  if (world_) {
    world_->impl().Sync();  // a body switched before its first step still gets its colliders
    ++world_->impl().structureVersion;
    ++world_->impl().membership;
  }
  Apply();
}

// Const because readers such as position() call it first; the recorded version is mutable. An
// unchanged version means the transform has not moved since, so the engine's pose is left alone.
void Rigidbody::PullTransform() const {
  if (!body_) return;
  const Transform& t = transform();
  const uint32_t v = t.version();
  if (v == poseVersion_) return;
  Vec3 p = t.position();
  body_->SetTransform({p.x, p.y}, t.rotation() * Mathf::Deg2Rad);
  WakeAfterMove();
  poseVersion_ = v;
}

// Box2D's SetTransform does not wake a sleeping body, so every path that sets a pose calls this
// afterwards. It needs an engine body.
void Rigidbody::WakeAfterMove() const {
  if (body_->GetType() == b2_dynamicBody) {
    body_->SetAwake(true);
    return;
  }
  // A kinematic body set to a pose has no motion of its own to solve: awake, it would be an island of
  // its own every step. What it was moved against must see the move, though: a resting body it touches
  // wakes now, and one it has come to touch once the next step has made their contact.
  WakeTouching();
  wakeNewPartners_ = true;
}

void Rigidbody::WakeTouching() const {
  for (b2ContactEdge* e = body_->GetContactList(); e; e = e->next)
    if (e->other->GetType() == b2_dynamicBody) e->other->SetAwake(true);
}

void Rigidbody::Settle() const {
  // A body switched on this frame has its colliders queued: without them its mass is Box2D's
  // placeholder, and an impulse given now would come out wrong.
  if (world_ && world_->impl().collidersDirty) world_->impl().Sync();
}

Vec2 Rigidbody::position() const {
  PullTransform();
  return body_ ? FromB2(body_->GetPosition()) : transform().position().xy();
}

void Rigidbody::SetPosition(Vec2 p) {
  PullTransform();  // keeps a rotation set on the transform
  Transform& t = transform();
  const bool upToDate = body_ && world_ && world_->impl().UpToDate();
  t.SetPosition({p.x, p.y, t.position().z});
  if (body_) {
    body_->SetTransform(ToB2(p), body_->GetAngle());
    WakeAfterMove();
    poseVersion_ = t.version();
    if (upToDate) world_->impl().PosedItself(*this);
  }
}

float Rigidbody::rotation() const {
  PullTransform();
  return body_ ? body_->GetAngle() * Mathf::Rad2Deg : transform().rotation();
}

void Rigidbody::SetRotation(float degrees) {
  PullTransform();
  Transform& t = transform();
  const bool upToDate = body_ && world_ && world_->impl().UpToDate();
  t.SetRotation(degrees);
  if (body_) {
    body_->SetTransform(body_->GetPosition(), degrees * Mathf::Deg2Rad);
    WakeAfterMove();
    poseVersion_ = t.version();
    if (upToDate) world_->impl().PosedItself(*this);
  }
}

Vec2 Rigidbody::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : Vec2{}; }
void Rigidbody::SetVelocity(Vec2 v) {
  // Box2D wakes a sleeping body for a non-zero velocity and ignores the call for a static one.
  if (body_) body_->SetLinearVelocity(ToB2(v));
}
float Rigidbody::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * Mathf::Rad2Deg : 0; }
void Rigidbody::SetAngularVelocity(float dps) {
  if (body_) body_->SetAngularVelocity(dps * Mathf::Deg2Rad);
}
float Rigidbody::mass() const {
  Settle();
  return body_ ? body_->GetMass() : 0;
}
Vec2 Rigidbody::centerOfMass() const {
  Settle();
  return body_ ? FromB2(body_->GetLocalCenter()) : centerOfMass_;
}
Vec2 Rigidbody::worldCenterOfMass() const {
  Settle();
  return body_ ? FromB2(body_->GetWorldCenter()) : position();
}

// Colliders are settled first so that Apply shifts the inertia of the real mass. The flag stays
// set, so later Apply calls restore this centre for a dynamic body.
void Rigidbody::SetCenterOfMass(Vec2 local) {
  Settle();
  centerOfMass_ = local;
  customCenter_ = true;
  Apply();
}

void Rigidbody::SetGravityScale(float s) {
  gravityScale = s;
  if (body_) body_->SetGravityScale(s);
}

// The true argument wakes a sleeping body. A force adds up until the step uses it, while an
// impulse changes the velocity at once.
void Rigidbody::AddForce(Vec2 force, ForceMode mode) {
  Settle();
  if (!body_) return;
  if (mode == ForceMode::Impulse)
    body_->ApplyLinearImpulseToCenter(ToB2(force), true);
  else
    body_->ApplyForceToCenter(ToB2(force), true);
}

// The point is in world space, and off the centre of mass it also turns the body: a force of
// (0,10) applied 2 to the right of the centre adds a torque of 20.
void Rigidbody::AddForceAtPosition(Vec2 force, Vec2 p, ForceMode mode) {
  Settle();
  if (!body_) return;
  if (mode == ForceMode::Impulse)
    body_->ApplyLinearImpulse(ToB2(force), ToB2(p), true);
  else
    body_->ApplyForce(ToB2(force), ToB2(p), true);
}

void Rigidbody::AddTorque(float torque, ForceMode mode) {
  Settle();
  if (!body_) return;
  if (mode == ForceMode::Impulse)
    body_->ApplyAngularImpulse(torque, true);
  else
    body_->ApplyTorque(torque, true);
}

int Rigidbody::Cast(Vec2 direction, const ContactFilter& filter, std::span<CastHit> results, float distance) const {
  if (!world_ || !body_ || results.empty()) return 0;
  PhysicsWorldImpl& w = world_->impl();
  w.Sync();
  const Vec2 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || !(distance >= 0)) return 0;
  const b2Vec2 move = distance * ToB2(dir);

  // Every hit, nearest first (insertion: a handful at most, and no allocation), in the world's room for
  // them: a fresh array of them, zeroed, was a fifth of a cast.
  constexpr int kMaxFound = PhysicsWorldImpl::kMaxCastHits;
  CastHit* found = w.castHits;
  int n = 0;
  const b2Transform& xfA = body_->GetTransform();
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    if (f->IsSensor() || !ColliderOf(f)) continue;
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, xfA, child);
      b2AABB swept;
      swept.lowerBound = b2Min(box.lowerBound, box.lowerBound + move) - b2Vec2(b2_linearSlop, b2_linearSlop);
      swept.upperBound = b2Max(box.upperBound, box.upperBound + move) + b2Vec2(b2_linearSlop, b2_linearSlop);
      QueryCandidates(w.world, swept, w.candidates);
      for (b2Fixture* g : w.candidates) {
        if (g->GetBody() == body_) continue;
        Collider* other = ColliderOf(g);
        if (!other || !w.Passes(*other, filter)) continue;
        for (int gc = 0; gc < g->GetShape()->GetChildCount(); ++gc) {
          if (!b2TestOverlap(swept, g->GetAABB(gc))) continue;
          CastHit h;
          if (!PhysicsWorldImpl::TimeOfImpact(f->GetShape(), child, xfA, g->GetShape(), gc, g->GetBody()->GetTransform(),
                                              ToB2(dir), distance, h))
            continue;
          h.collider = other;
          // Neighbouring segments meeting at a corner report the same contact twice: keep one.
          bool duplicate = false;
          for (int k = 0; k < n && !duplicate; ++k)
            duplicate = found[k].collider == other && std::fabs(found[k].distance - h.distance) < 1e-6f &&
                        Dot(found[k].normal, h.normal) > 0.9999f;
          if (duplicate) continue;
          int at;
          if (n < kMaxFound) {
            at = n++;
          } else {
            if (found[kMaxFound - 1].distance <= h.distance) continue;  // full, and this one is farther
            at = kMaxFound - 1;
          }
          while (at > 0 && found[at - 1].distance > h.distance) {
            found[at] = found[at - 1];
            --at;
          }
          found[at] = h;
        }
      }
    }
  }
  const int count = std::min(n, static_cast<int>(results.size()));
  for (int i = 0; i < count; ++i) results[static_cast<size_t>(i)] = found[i];
  return count;
}

}  // namespace hm
