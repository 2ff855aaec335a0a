#include "obstacles/Spider.h"

#include <algorithm>
#include <cmath>

#include "core/Chance.h"
#include "core/Core.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/physics/DistanceJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/SpriteRenderer.h"
#include "player/Player.h"
#include "services/AdsController.h"

namespace hm {

namespace {
constexpr float kTop = 0.25f;        // the highest stop: just inside the hole
constexpr float kInitDelay = 1.5f;   // lets the copy settle where the generator put it before probing
constexpr float kCatchReach = 0.1f;  // the flight ends this close to the box
constexpr float kLiftJitter = 0.15f;
}  // namespace

void Spider::RemapReferences(const CloneMap& map) {
  thisT.Remap(map);
  spiderT.Remap(map);
  spiderBody.Remap(map);
  crackStart.Remap(map);
  joint.Remap(map);
  adIcon.Remap(map);
  catchDialogues.Remap(map);
  eatDialogue.Remap(map);
  adDialogue.Remap(map);
  player_.Remap(map);
}

void Spider::Awake() {
  // Sized when the copy is made, so drawing the stops later allocates nothing.
  points_.reserve(static_cast<size_t>(2 + (pointsCount.max > 0 ? pointsCount.max : 0)));
}

void Spider::Start() {
  Invoke(&Spider::InitSpider, kInitDelay);
  const float games = GameManager::instance ? static_cast<float>(GameManager::instance->gamesCount) : 0;
  videoSpiderChance_ = Mathf::Clamp(games, 0.0f, adChance);
}

void Spider::Update() {
  if (spiderT && crackStart) {
    if (spiderT->position().y <= crackStart->position().y) {
      canAttack_ = Player::instance && Player::instance->Position().y < crackStart->position().y;
    } else {
      canAttack_ = false;
      // Back in the hole: what it said while lifting is over.
      if (drawDialogue_) {
        if (catchDialogues) catchDialogues->SetActive(false);
        if (adDialogue) adDialogue->SetActive(false);
      }
    }
  }
  if (!initialized_) groundDistance_ = GroundDistance();
}

void Spider::FixedUpdate() { SpiderBehaviuor(); }

float Spider::GroundDistance() const {
  PhysicsWorld* world = PhysicsWorld::Of(scene());
  if (!world || !thisT) return 0;
  const CastHit hit = world->CircleCast(thisT->position().xy(), checkRadius, {0, -1}, kUnlimited, ~ignoreMask);
  return hit ? hit.distance : 0;
}

float Spider::HoldLength() const {
  // A circle round the box's corners stops on the highest stair within its reach; the box's centre must
  // stay half its height above that. Wider than the box, it also sees a step the swing may carry it to.
  PhysicsWorld* world = PhysicsWorld::Of(scene());
  if (!world || !thisT) return kUnlimited;
  const float radius = holdSize.Length() / 2;
  const CastHit hit = world->CircleCast(thisT->position().xy(), radius, {0, -1}, kUnlimited, ~ignoreMask);
  return hit ? hit.distance - holdSize.y / 2 : kUnlimited;
}

float Spider::RandomPoint() const {
  return points_[static_cast<size_t>(Random::Range(0, static_cast<int>(points_.size())))];
}

void Spider::InitSpider() {
  const float bottom = groundDistance_ - groundOffset;
  points_.push_back(kTop);
  points_.push_back(bottom);
  count_ = Random::Range(pointsCount.min, pointsCount.max);
  for (int i = 0; i < count_; ++i) points_.push_back(Random::Range(kTop, bottom));
  targetDistance_ = RandomPoint();
  curSpeed_ = Random::Range(speed.min, speed.max);
  delay_ = Core::unscaledTime() + Random::Range(stopTime.min, stopTime.max);
  if (Chance(videoSpiderChance_) && AdsController::VideoReady()) {
    if (adIcon) adIcon->SetEnabled(true);
    videoSpider_ = true;
  }
  initialized_ = true;
}

void Spider::Attack() {
  if (!canAttack_ || !Player::instance) return;
  attack_ = true;
  player_ = &Player::instance->PlayerTransform();
}

bool Spider::Attacked() const {
  return Player::instance && spiderT && Player::instance->Spider() == spiderT.get();
}

bool Spider::CanTalk() const {
  return spiderT && crackStart && spiderT->position().y < crackStart->position().y - minDialogueOffset;
}

void Spider::ShowDialogue(GameObject* bubble) {
  drawDialogue_ = true;
  if (bubble) bubble->SetActive(true);
}

void Spider::SpiderBehaviuor() {
  if (!initialized_ || !joint || !spiderT || !spiderBody) return;  // the joint keeps the template's length
  const float now = Core::unscaledTime();
  const float dt = Core::unscaledDeltaTime();

  if (attack_) {
    if (player_ && Distance(spiderT->position(), player_->position()) > kCatchReach) {
      spiderBody->SetKinematic(true);
      targetDistance_ = joint->distance() + Random::Range(-kLiftJitter, kLiftJitter);
      spiderT->SetPosition(Mathf::MoveTowards(spiderT->position(), player_->position(), attackSpeed * dt));
    } else {
      if (Player::instance && player_) Player::instance->CatchPlayer(*spiderT);
      // The thread takes the length of the spider's height under its anchor where it caught the box.
      // The joint kept its roaming length through the flight, and pulled back to that the spider was
      // flung out along its thread in one step, the box in its legs, down into the stairs. At no more
      // than that height the swing back under the hole never carries the box lower than where it was
      // caught; and no longer than lets the box hang clear of the stairs under the hole, which may rise
      // above where it was caught. The first stop only takes it up, by the flight's last draw.
      curDistance_ = std::min(thisT->position().y - spiderT->position().y, HoldLength());
      curDistance_ = std::max(curDistance_, kTop);
      const float jitter = std::fabs(targetDistance_ - joint->distance());
      targetDistance_ = std::max(std::min(curDistance_ - jitter, points_[1]), kTop);
      delay_ = now + Random::Range(0.0f, 0.1f);
      curSpeed_ = Random::Range(liftSpeed.min, liftSpeed.max);
      spiderBody->SetKinematic(false);
      attack_ = false;
    }
  } else {
    if (playerDead_) return;  // eaten: nothing moves any more
    if (now <= delay_) {
      // pausing at a stop
    } else if (joint->distance() != targetDistance_) {
      curDistance_ = Mathf::MoveTowards(joint->distance(), targetDistance_, curSpeed_ * dt);
    } else {
      randomDistance_ = RandomPoint();
      if (Attacked()) {
        if (randomDistance_ < joint->distance()) {
          // Each stop with the box in its legs is higher than the last.
          targetDistance_ = randomDistance_;
          if (!drawDialogue_ && Chance(dialogueChance)) ShowDialogue(videoSpider_ ? adDialogue.get() : catchDialogues.get());
        } else {
          randomDistance_ = points_[0];  // no higher stop drawn: straight to the top
          if (videoSpider_ && !drawDialogue_ && Chance(dialogueChance)) ShowDialogue(adDialogue.get());
        }
      } else {
        randomDistance_ = RandomPoint();
      }
      targetDistance_ = randomDistance_;
      curSpeed_ = drawDialogue_ ? Random::Range(liftSpeed.min, liftSpeed.max) : Random::Range(speed.min, speed.max);
      delay_ = now + (drawDialogue_ ? Random::Range(1.0f, 1.5f) : Random::Range(stopTime.min, stopTime.max));
    }
  }

  // At the top with the box: it is eaten.
  if (targetDistance_ == points_[0] && Attacked() && joint->distance() == targetDistance_ && !playerDead_) {
    playerDead_ = true;
    if (!drawDialogue_ && Chance(dialogueChance)) {
      if (eatDialogue) eatDialogue->SetActive(true);
      Invoke(&Spider::GameOver, 2);
    } else {
      Invoke(&Spider::GameOver, 1);
    }
  }

  joint->SetDistance(curDistance_);
}

void Spider::GameOver() {
  GameManager* gm = GameManager::instance;
  if (!gm || gm->gameOver) return;  // a run that has already ended another way is left to that ending
  if (videoSpider_ && AdsController::instance) {
    AdsController::instance->ExtraAd();
  } else {
    gm->GameOver(false);
  }
}

}  // namespace hm
