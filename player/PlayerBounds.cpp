#include "player/PlayerBounds.h"

#include "platform/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerMask.h"

namespace hm {

PlayerBounds* PlayerBounds::instance = nullptr;

void PlayerBounds::Start() {
  instance = this;
  body_ = gameObject().GetComponent<Rigidbody>();
  world_ = PhysicsWorld::Of(scene());
}

void PlayerBounds::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool PlayerBounds::Probe(Vec2 q) const {
  return world_->RaycastAny(q + Vec2{0, 0.1f}, {0, -1}, checkDistance + 0.1f, ~ignoreMask);
}

void PlayerBounds::PlacePoints() {
  // World axes: the probes do not turn with the box.
  const Vec2 p = body_ ? body_->position() : transform().position().xy();
  const float w = boxSize.x, h = boxSize.y;
  rightPoint = {p.x + w / 2 + edgeOffsetOuter, p.y - h / 2};
  leftPoint = {p.x - w / 2 - edgeOffsetOuter, p.y - h / 2};
  leftOffsetPoint = leftPoint + Vec2{edgeOffset, 0};
  rightOffsetPoint = rightPoint - Vec2{edgeOffset, 0};
}

void PlayerBounds::Replaced() {
  // Left as they were, a run that ended over a crack would drop the new run's box into the rift in its
  // first frame, and how the new run goes would hang on where the last one ended.
  PlacePoints();
  left_ = right_ = false;
}

void PlayerBounds::FixedUpdate() {
  PlacePoints();
  // Ground just outside the side, none just inside the corner, and ground under the box's other half: the
  // gap closes under the box, so it is a crack narrower than the box. Without that last probe a box left
  // standing on a sliver of an ordinary tread (less than edgeOffset of it), overhanging the drop, would
  // count as over a crack.
  left_ = Probe(leftPoint) && !Probe(leftOffsetPoint) && (Probe(rightOffsetPoint) || Probe(rightPoint));
  right_ = Probe(rightPoint) && !Probe(rightOffsetPoint) && (Probe(leftOffsetPoint) || Probe(leftPoint));
}

void PlayerBounds::SetRift(bool enable) {
  if (PlayerMask::instance) PlayerMask::instance->Rift(enable);
  if (coinsHud) coinsHud->SetActive(!enable);
}

}  // namespace hm
