#include "player/Physics.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace hm {
namespace {
// How far below ground an obstacle's top may lie and still count as flush with it.
constexpr float kFlush = 1e-3f;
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
    float groundAt = -1;  // the distance of this pass's last ground-like hit that is not an obstacle
    for (const CastHit& hit : hitBufferList) {
      currentNormal = hit.normal;
      hitPoint = hit.point;
      hitTag = hit.collider->tag();
      if (currentNormal.y > minGroundNormalY) {
        // The last ground-like result of the pass decides; an "obstacle" top is never ground, except flush
        // with ground the box meets too (a base sunk a hair below a tread): the box stands on the tread.
        // Otherwise it could neither hop nor fall, nor tilt for the stuck check, and the run never ends.
        const bool obstacle = hitTag == obstacleTag_;
        if (!obstacle) groundAt = hit.distance;
        grounded = !obstacle || (groundAt >= 0 && hit.distance - groundAt <= kFlush);
        if (yMovement) {
          groundNormal = currentNormal;
          currentNormal.x = 0;
        }
      }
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
