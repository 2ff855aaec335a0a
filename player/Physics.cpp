#include "player/Physics.h"

#include <limits>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace hm {
namespace {
// How far apart an obstacle's top and ground may lie and still count as level with each other.
constexpr float kFlush = 1e-3f;
constexpr float kNoGround = std::numeric_limits<float>::infinity();
}  // namespace

Physics::Motion Physics::motion() const {
  return Motion{targetVelocity, velocity, groundNormal, currentNormal, hitPoint, grounded, hitTag, distance};
}

void Physics::SetMotion(const Motion& m) {
  targetVelocity = m.targetVelocity;
  velocity = m.velocity;
  groundNormal = m.groundNormal;
  currentNormal = m.currentNormal;
  hitPoint = m.hitPoint;
  grounded = m.grounded;
  hitTag = m.hitTag;
  distance = m.distance;
}

Physics::Physics() : obstacleTag_(Tags::Id("obstacle")) { hitBufferList.reserve(hitBuffer.size()); }

Physics::Physics(const Physics& other)
    : Component(other),
      minGroundNormalY(other.minGroundNormalY),
      gravityModifier(other.gravityModifier),
      centerOfMass(other.centerOfMass),
      obstacleTag_(other.obstacleTag_) {
  hitBufferList.reserve(hitBuffer.size());
}

void Physics::OnEnable() {
  rb2d = gameObject().GetComponent<Rigidbody>();
  world_ = PhysicsWorld::Of(scene());
}

void Physics::Start() {
  UpdateFilter();
  if (Transform* com = centerOfMass.get()) rb2d->SetCenterOfMass(com->localPosition().xy());
}

void Physics::UpdateFilter() {
  contactFilter.useTriggers = false;
  contactFilter.SetLayerMask(world_->GetLayerCollisionMask(gameObject().layer()));
}

void Physics::Update() {
  targetVelocity = {};
  ComputeVelocity();
}

void Physics::FixedUpdate() {
  const float dt = scene().clock().deltaTime;
  // The vertical speed integrates gravity; the horizontal one is whatever the subclass last asked for.
  velocity.y += gravityModifier * world_->gravity().y * dt;
  velocity.x = targetVelocity.x;
  grounded = false;
  const Vec2 deltaPosition = velocity * dt;
  const Vec2 moveAlongGround{groundNormal.y, -groundNormal.x};  // zero until ground was first met
  Movement(moveAlongGround * deltaPosition.x, false);
  Movement(Vec2{0, 1} * deltaPosition.y, true);
}

void Physics::Movement(Vec2 move, bool yMovement) {
  const float moveLength = move.Length();
  distance = moveLength;
  if (distance > minMoveDistance) {
    const int count = rb2d->Cast(move, contactFilter, hitBuffer, distance + shellRadius);
    hitBufferList.clear();
    for (int i = 0; i < count; ++i) hitBufferList.push_back(hitBuffer[static_cast<size_t>(i)]);
    // Ground is what the box comes to rest on: the nearest ground-like result, whatever order the cast
    // lists them in. An "obstacle" top is never ground, except level with ground within a hair (a base
    // sunk a hair below a tread or standing a hair above it): the box stands on the tread. A surface
    // farther down is never reached by this move, so it cannot take the ground away: otherwise a box on a
    // tread a few millimetres above a plate could neither hop nor fall, and the run never ended.
    float nearest = kNoGround, nearestGround = kNoGround;
    Vec2 nearestNormal{}, nearestGroundNormal{};
    for (const CastHit& hit : hitBufferList) {
      if (!(hit.normal.y > minGroundNormalY)) continue;
      if (hit.distance < nearest) {
        nearest = hit.distance;
        nearestNormal = hit.normal;
      }
      if (hit.collider->tag() != obstacleTag_ && hit.distance < nearestGround) {
        nearestGround = hit.distance;
        nearestGroundNormal = hit.normal;
      }
    }
    if (nearest != kNoGround) {
      grounded = nearestGround <= nearest + kFlush;
      if (yMovement) groundNormal = grounded ? nearestGroundNormal : nearestNormal;
    }
    for (const CastHit& hit : hitBufferList) {
      currentNormal = hit.normal;
      hitPoint = hit.point;
      hitTag = hit.collider->tag();
      if (yMovement && currentNormal.y > minGroundNormalY) currentNormal.x = 0;
      const float projection = Dot(velocity, currentNormal);
      if (projection < 0) velocity = velocity - projection * currentNormal;
      const float clipped = hit.distance - shellRadius;
      if (clipped < distance) distance = clipped;
    }
  }
  // While the engine's physics owns the body (knocked, tumbling) its motion is the engine's alone: a
  // position written here would wake it every step and keep it creeping where it should settle.
  if (disable || !rb2d->isKinematic()) return;
  const Vec2 direction = moveLength > 0 ? move / moveLength : Vec2{};
  rb2d->SetPosition(rb2d->position() + direction * distance);
}

}  // namespace hm
