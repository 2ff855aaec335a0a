#include "obstacles/Saw.h"

#include <algorithm>

#include "core/Core.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/physics/CircleCollider.h"
#include "player/Player.h"

namespace hm {

namespace {
float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
}  // namespace

void Saw::Start() {
  if (waypoints.empty()) {  // a copy given no path stands where it was made
    SetEnabled(false);
    return;
  }
  // Speed and pause are the saw's own for its whole life, not drawn again at each waypoint.
  curSpeed = Random::Range(speed.min, speed.max);
  delay = Random::Range(stopDelay.min, stopDelay.max);
  thisT_ = &transform();
  if (const CircleCollider* blade = gameObject().GetComponent<CircleCollider>()) rimRadius_ = blade->radius;
  const int count = static_cast<int>(waypoints.size());
  curWaypoint_ = Randomize ? Random::Range(0, count) : startPoint;
  thisT_->SetPosition(waypoints[static_cast<size_t>(curWaypoint_)]);
}

void Saw::Update() {
  // Measured before the move: arrival is judged on where the frame began.
  const Vec3 target = waypoints[static_cast<size_t>(curWaypoint_)];
  velocity_ = (target - thisT_->position()).xy();
  targetDistance_ = velocity_.Length();
  Move();
  WayPointsLogic();
}

void Saw::Move() {
  if (Core::unscaledTime() - stopTime_ > delay && !GameManager::instance->gameOver) {
    if (velocity_.x != 0)
      spinDir_ = Sign(velocity_.x);
    else if (velocity_.y != 0)
      spinDir_ = Sign(velocity_.y);
    const Vec3 target = waypoints[static_cast<size_t>(curWaypoint_)];
    thisT_->SetPosition(Mathf::MoveTowards(thisT_->position(), target, curSpeed * Core::unscaledDeltaTime()));
    curSpin_ = spinSpeed;
  } else {
    curSpin_ = Mathf::Lerp(curSpin_, 0.0f, spinAcceleration * Core::unscaledDeltaTime());
  }
  // Per rendered frame, not per second: a right-moving saw turns clockwise, like a wheel rolling right.
  thisT_->SetLocalRotation(thisT_->localRotation() - curSpin_ * spinDir_);
}

void Saw::WayPointsLogic() {
  if (!(targetDistance_ < 0.01f)) return;
  stopTime_ = Core::unscaledTime();
  const int count = static_cast<int>(waypoints.size());
  if (Randomize) {
    curWaypoint_ = Random::Range(0, count);  // may be the same one: the saw then pauses again
  } else if (Loop) {
    curWaypoint_ = curWaypoint_ >= count - 1 ? 0 : curWaypoint_ + 1;
  } else if (turnBack_) {
    // The flag flips on one frame and the index moves on the next, so an end is held a frame longer.
    if (curWaypoint_ >= 1)
      --curWaypoint_;
    else
      turnBack_ = false;
  } else {
    if (curWaypoint_ < count - 1)
      ++curWaypoint_;
    else
      turnBack_ = true;
  }
}

void Saw::OnCollisionEnter(const Collision& collision) {
  // The layers make the box the saw's only partner, so every contact that begins is a hit.
  if (!Player::instance) return;
  collision.GetContacts(contact_, 1);
  Player::instance->Hit(&gameObject(), contact_[0].point, 3, 0, 0);
}

void Saw::OnTriggerEnter(Collider&) {
  // A sensing blade reports no contact points: the box is met where the rim faces it, never past its
  // centre, so it flies straight away from the blade.
  if (!Player::instance) return;
  const Vec2 centre = transform().position().xy();
  const Vec2 toBox = Player::instance->Position().xy() - centre;
  const float length = toBox.Length();
  contact_[0].point = length > 0 ? centre + toBox / length * std::min(rimRadius_, 0.5f * length) : centre;
  Player::instance->Hit(&gameObject(), contact_[0].point, 3, 0, 0);
}

}  // namespace hm
