#include "obstacles/Fist.h"

#include <algorithm>

#include "core/Core.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/PolylineRenderer.h"
#include "player/Player.h"

namespace hm {
namespace {
constexpr float kMinRoom = 0.35f;        // less free room than this in front: no punch, the fist goes
constexpr float kMaxFreeReach = 1.25f;   // the longest reach drawn when nothing stands in front
constexpr float kClearlyOut = 0.15f;     // the glove hurts once this far out, punching or not
float SignOf(float v) { return v >= 0 ? 1.0f : -1.0f; }  // 0 counts as +1
}  // namespace

void Fist::OnEnable() {
  startPos_ = fist->localPosition();
  targetPos_ = startPos_ + offset * offsetAmount;
  draw_delay_ = Random::Range(drawDelay.min, drawDelay.max);
  hide_delay_ = Random::Range(hideDelay.min, hideDelay.max);
  springScale_ = spring->localScale();
  delay_ = hide_delay_;  // starts hidden and waits its hidden time before the first punch
}

void Fist::Start() { thisT_ = &transform(); }

void Fist::SetDistance(float punch_distance) { punchDistance = punch_distance; }

void Fist::RemapReferences(const CloneMap& map) {
  checkerStart.Remap(map);
  punchZone.Remap(map);
  fist.Remap(map);
  spring.Remap(map);
  line.Remap(map);
}

void Fist::Update() {
  if ((GameManager::instance && GameManager::instance->gameOver) || disable_) return;
  time_ += Core::unscaledDeltaTime();
  Transform& root = *thisT_;
  Transform& glove = *fist;

  // Spring: stretched to the glove's reach so far.
  Vec3 gp = glove.localPosition();
  punchProgress_ = gp.x / (offset.x * offsetAmount);
  springScale_.x = offsetAmount * punchProgress_;
  spring->SetLocalScale(springScale_);

  // Arm: only while the glove is out of the wall on the punching side.
  if (PolylineRenderer* arm = line.get()) {
    const Vec3 rootPos = root.position(), glovePos = glove.position();
    arm->SetPosition(1, rootPos);
    arm->SetPosition(0, glovePos);
    const bool out = root.localScale().x > 0 ? glovePos.x < rootPos.x : glovePos.x > rootPos.x;
    if (arm->enabled() != out) arm->SetEnabled(out);
  }

  // Phase step. The damaging collider follows the phase before the glove moves, so a glove that starts
  // to hurt this frame is already there for the box to be measured against.
  Vec3 next = gp;
  if (time_ > delay_) {
    if (hidden) {
      if (!(gp == targetPos_)) {
        next = Mathf::MoveTowards(gp, targetPos_, drawSpeed * Core::unscaledDeltaTime());
        punch = true;
      } else {
        punch = false;
        hidden = false;
        time_ = 0;
        delay_ = draw_delay_;
      }
    } else {
      if (!(gp == startPos_)) {
        next = Mathf::MoveTowards(gp, startPos_, hideSpeed * Core::unscaledDeltaTime());
      } else {
        hidden = true;
        time_ = 0;
        delay_ = hide_delay_;
      }
    }
  }

  const bool hurts = punch || punchProgress_ > kClearlyOut;
  if (punchZone->enabled() != hurts) punchZone->SetEnabled(hurts);
  if (!(next == gp)) glove.SetLocalPosition(ClearOfTheBox(gp, next));

  Probe();
  if (disable_) return;
  targetPos_ = startPos_ + offset * offsetAmount;
}

void Fist::Probe() {
  const LevelGenerator* gen = LevelGenerator::instance;
  PhysicsWorld* world = PhysicsWorld::Of(scene());
  if (!gen || !world) return;
  const Vec2 origin = checkerStart->position().xy();
  const Vec2 dir = Vec2{-1, 0} * thisT_->localScale().x;
  hit_ = world->CircleCast(origin, checkRadius, dir, gen->horizontalLength.max + 0.1f, ~ignoreLayer);
  if (hit_) {
    if (hit_.collider->CompareTag(obstacleTag_)) Log::Write("+");
    if (hit_.distance > kMinRoom) {
      offsetAmount = hit_.distance;  // every frame: the reach follows whatever moves in front
    } else {
      // No room to punch: the fist is gone for good.
      fist->SetLocalPosition(startPos_);
      disable_ = true;
      gameObject().SetActive(false);
    }
  } else if (!initialized_) {
    initialized_ = true;
    offsetAmount = Random::Range(std::max(punchDistance, kMinRoom), kMaxFreeReach);
  }
}

Vec3 Fist::ClearOfTheBox(Vec3 from, Vec3 to) const {
  // The glove is placed, not driven: it has no speed the physics could hand on, and a glove set into the
  // box is pushed out of it by the overlap alone, along whichever side is shallowest. A box lying against
  // a tread, or between two fists, went out through the tread. So the glove goes no further than the box:
  // it stops touching it, the contact begins, and the hit throws the box.
  const Player* player = Player::instance;
  const Collider* zone = punchZone.get();
  if (!player || !zone || !zone->enabled() || !thisT_) return to;
  const Rigidbody* box = player->gameObject().GetComponent<Rigidbody>();
  const PhysicsWorld* world = PhysicsWorld::Of(scene());
  const int layer = zone->gameObject().layer();
  if (!box || !world || !world->GetLayerCollision(layer, player->gameObject().layer())) return to;
  const Vec2 a = thisT_->TransformPoint(from).xy(), b = thisT_->TransformPoint(to).xy();
  const float length = Distance(a, b);
  // Only a move out towards the punch: pulled back, the glove leaves the box behind.
  if (!(length > 0) || Dot(b - a, Vec2{-1, 0} * thisT_->localScale().x) <= 0) return to;
  ContactFilter filter;
  filter.SetLayerMask(1u << layer);
  // The box swept towards the glove meets it where the glove swept towards the box would.
  const int count = box->Cast((a - b) / length, filter, castHits_, length);
  for (int i = 0; i < count; ++i)
    if (castHits_[static_cast<size_t>(i)].collider == zone)
      return from + (to - from) * (std::max(0.0f, castHits_[static_cast<size_t>(i)].distance) / length);
  return to;
}

void Fist::OnPunch(float power, float stop_duration) {
  const Transform& root = thisT_ ? *thisT_ : transform();
  const float px = Player::instance ? Player::instance->Position().x : root.position().x;
  punchDir_ = SignOf(px - root.position().x);
  Vec3 p = fist->localPosition() + Vec3{1, 0, 0} * power;
  // A recoil never pushes the glove deeper than its hidden place: a glove hit as it leaves the wall
  // would otherwise sink into its base and turn the spring inside out.
  if (offset.x < 0)
    p.x = std::min(p.x, startPos_.x);
  else if (offset.x > 0)
    p.x = std::max(p.x, startPos_.x);
  fist->SetLocalPosition(ClearOfTheBox(fist->localPosition(), p));
  hidden = false;
  time_ = 0;
  delay_ = stop_duration;
}

void Fist::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag(playerTag_) || !Player::instance) return;
  // Only the glove hurts: touching the base or the spring does nothing.
  if (!collision.otherCollider || !fist || &collision.otherCollider->gameObject() != &fist->gameObject()) return;
  if (collision.GetContacts(contact_, 1) == 0) return;
  const Vec2 at = contact_[0].point;
  const float px = Player::instance->Position().x;
  torqueDirection_ = SignOf(px - at.x);
  if (punch) {
    OnPunch(0.1f, hitHideDelay);
    Player::instance->Hit(&gameObject(), at, Vec2{punchDir_, 0.5f}, 3, 0);
    return;
  }
  const bool baseSide = thisT_->localScale().x > 0 ? px > at.x : px < at.x;
  if (baseSide) OnPunch(-0.05f, Random::Range(0.0f, 1.5f * hitHideDelay));
  lastTorque_ = Random::Range(0.25f, 2.0f) * torqueDirection_;
  Player::instance->Hit(&gameObject(), at, 2, 0, lastTorque_);
}

}  // namespace hm
