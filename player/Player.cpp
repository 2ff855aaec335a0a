#include "player/Player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Core.h"
#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleEffect.h"
#include "player/PlayerBounds.h"
#include "player/PlayerCamera.h"
#include "player/PlayerHead.h"
#include "player/PlayerInput.h"
#include "player/PlayerMask.h"
#include "player/SpringEffect.h"
#include "services/AdsController.h"
#include "services/Services.h"
#include "shop/PlayerCoins.h"

namespace hm {

Player* Player::instance = nullptr;

namespace {
// Sound channels: indices into the box's audio sources.
constexpr int kJump0 = 0, kJump1 = 1, kJump2 = 2, kMeow = 3, kBump = 4, kObstacle = 5;
// Run-ending limits.
constexpr int kHitLimit = 20;
constexpr int kWaterLimit = 5;
constexpr float kHitQuiet = 1.0f, kWaterQuiet = 1.5f;
constexpr float kWaterPitchStep = 0.15f, kWaterTiltLimit = 70;
constexpr float kFallProbeRadius = 0.15f, kFallTime = 0.5f;
constexpr float kHeadTimeout = 1.0f;
constexpr float kStuckTilt = 5, kStuckSpeed = 1, kStuckTime = 5;
constexpr float kTorqueFactor = 1.65f;
constexpr float kPushSink = 0.1f;
// A hit throws a coin when a random value in [0, 1] is above kCoinLossChance. The coin's kick, an
// impulse: between kCoinKickMin and 1 sideways, towards the box's last contact, and kCoinKickUp upwards.
constexpr float kCoinLossChance = 0.5f, kCoinKickMin = 0.35f, kCoinKickUp = 4.5f;

float SignOrPlus(float v) { return v < 0 ? -1.0f : 1.0f; }
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Creation

void Player::Awake() {
  instance = this;
  thisT_ = &transform();
  lastPos_ = thisT_->position().xy();
  sources_.clear();
  for (auto& c : gameObject().components())
    if (auto* s = dynamic_cast<AudioSource*>(c.get())) sources_.push_back(s);
  if (hit) hitFX_ = hit->gameObject().GetComponent<ParticleEffect>();
  if (headAnimator) {
    hideId_ = headAnimator->ParameterId("hide");
    hideHitId_ = headAnimator->ParameterId("hide_hit");
    pushedId_ = headAnimator->ParameterId("pushed");
  }
  playerColliders_.clear();
  // Every collider on the box and its children.
  std::vector<Transform*> stack{thisT_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    for (auto& c : t->gameObject().components())
      if (auto* col = dynamic_cast<Collider*>(c.get())) playerColliders_.push_back(col);
    for (Transform* child : t->children()) stack.push_back(child);
  }
  // The head starts inside the box.
  SetHidden(true);
  if (Prefs::Current().HasKey(PrefKeys::shadow)) shadowUnlocked_ = Core::GetBool(PrefKeys::shadow);
}

void Player::OnDestroy() {
  Physics::OnDestroy();
  if (instance == this) instance = nullptr;
}

void Player::SetHidden(bool hidden) {
  if (PlayerHead::instance) PlayerHead::instance->hidden = hidden;
  if (headAnimator) headAnimator->SetBool(hideId_, hidden);
}

void Player::SetHiddenHalf(bool hiddenHalf) {
  if (PlayerHead::instance) PlayerHead::instance->hiddenHalf = hiddenHalf;
  if (headAnimator) headAnimator->SetBool(hideHitId_, hiddenHalf);
}

float Player::UpAngle() const { return std::fabs(Mathf::DeltaAngle(0, thisT_->rotation())); }

// ---------------------------------------------------------------------------------------------------
// The control step, every frame

void Player::ComputeVelocity() {
  PlayerHead& head = *PlayerHead::instance;
  GameManager& gm = *GameManager::instance;
  if (spring) spring->locked = canControl ? head.hidden : true;

  // Hanging on the spider.
  if (Catched()) {
    thisT_->SetPosition(spider_->position());
    rb2d->SetAngularVelocity(0);
  }
  if (gm.gameOver) return;

  curAngle_ = UpAngle();

  // Rest timer. Signed angular velocity: any clockwise spin passes too.
  if (rb2d->speed() < 0.001f && rb2d->angularVelocity() < 0.001f && !stopped_) {
    stopTime_ += Time::unscaledDeltaTime();
    bool restedLongEnough = curAngle_ < 15 ? stopTime_ > 0.2f : stopTime_ > 1.0f;
    // A knocked box at rest is judged whether or not its own cast calls it grounded: lying tilted across
    // two corners it may find only slanted contacts, and it would lie there for ever.
    if (restedLongEnough && !pushed && !dead && (grounded || !canControl)) {
      stopped_ = true;
      CheckPlayer();
    }
  } else {
    stopTime_ = 0;
    stopped_ = false;
  }

  if (dead) {
    deathTime_ += Core::unscaledDeltaTime();
    if (deathTime_ > 0.5f && !gm.gameOver && !pushed) GameOver();
  } else {
    if (canControl) {
      movement_.x = !grounded && !shadowMode_ ? 1.0f : 0.0f;
      if (grounded && HopAsked()) {
        if (!head.hidden) Hop();
      } else if ((PlayerInput::onRelease || (releaseWaiting_ && !PlayerInput::pressed)) && velocity.y > 0) {
        // Releasing while rising cuts the hop short; a release in the tick after the press, when no
        // physics step came between (ticks are shorter than steps), would cut it before the box has
        // moved, and a tap would not hop at all.
        releaseWaiting_ = grounded;
        if (!grounded) velocity = velocity * 0.01f;
      } else if (!PlayerInput::pressed) {
        AudioSource& c0 = Channel(kJump0);
        c0.SetVolume(Mathf::Lerp(c0.volume, 0.0f, 0.15f));
      }
      targetVelocity = movement_ * moveSpeed;
      if (jumped_ && Core::globalTime() - jumpTime_ > 0.1f) jumped_ = false;
    } else if (!head.hidden && curAngle_ > 40) {
      SetHidden(true);
      if (Random::Value() < 0.2f) Core::PlaySound(Channel(kMeow), meowSFX, 0);
    }
    deathTime_ = 0;
  }

  // Bumps into stair walls and ceilings; obstacles report their own contacts.
  if (hitTag != obstacleTag_) {
    if (currentNormal.x != 0) {
      wallHitOffset_ = std::fabs(PlayerBounds::instance->rightPoint.y - hitPoint.y);
      if (wallHitOffset_ > 0.01f && canControl) HitSide();
    }
    if (currentNormal.y < 0 && canControl) {
      if (Random::Value() > 0.65f) Core::PlaySound(Channel(kObstacle), meowSFX, 0);
      SetHiddenHalf(true);
      canControl = false;
      rb2d->SetKinematic(false);
      velocity.y = -1;
    }
  }

  if (headAnimator) headAnimator->SetBool(pushedId_, pushed);
  EdgeDetection();
  HitsCounter();
  GameOverCheck();
}

void Player::HitSide() {
  Core::PlaySound(Channel(kBump), hitSFX, 0);
  SetHiddenHalf(true);
  canControl = false;
  rb2d->SetKinematic(false);
  const Vec3 pos = thisT_->position();
  hitDirection_ = SignOrPlus(pos.x - hitPoint.x);
  if (hitPoint.y > pos.y - 0.1f && Random::Value() > 0.5f)
    hitTorque_ = Random::Range(0.5f, 3.35f);
  else
    hitTorque_ = Random::Range(-3.35f, -0.5f);
  // The same knock on either side: away from the wall.
  rb2d->AddForce({Random::Range(0.65f, 1.5f) * hitDirection_, 0.1f}, ForceMode::Impulse);
  rb2d->AddTorque(-(hitDirection_ * hitTorque_));
}

// ---------------------------------------------------------------------------------------------------
// Rest check, landings, respawn

bool Player::HopAsked() const {
  // While the quit dialog is up the flags hold their last values: a finger held when it opened must not
  // keep hopping the box.
  return PlayerInput::pressed && !jumped_ && !PlayerInput::DialogOpen();
}

void Player::Hop() {
  if (shadowMode_) {  // the jump out of the rift
    disable = false;
    StartCoroutine(ColliderBlink());
    if (PlayerMask::instance) PlayerMask::instance->DecreaseLayer();
  }
  if (!jumpSFX.layer0.empty()) Core::PlaySound(Channel(kJump0), jumpSFX.layer0);
  Core::PlaySound(Channel(kJump1), jumpSFX.layer1, 0);
  Core::PlaySound(Channel(kJump2), jumpSFX.layer2, 0);
  jumped_ = true;
  releaseWaiting_ = false;
  jumpTime_ = Core::globalTime();
  velocity.y = jumpForce;
}

void Player::CheckPlayer() {
  if (Catched() || waterHits_ != 0) return;
  if (!(UpAngle() < 5) || !stopped_) {
    dead = true;
    return;
  }
  if (canControl) return;  // a normal stop on a step
  // Knocked, and now at rest upright: control comes back.
  PlayerHead& head = *PlayerHead::instance;
  if (headAnimator) {
    if (head.hiddenHalf) headAnimator->SetBool(hideHitId_, false);
    if (head.hidden) headAnimator->SetBool(hideId_, false);
  }
  EnablePlayer();
  StandOnSkin();
}

void Player::StandOnSkin() {
  // Set upright about its centre, a box that came to rest tilted (up to 5 degrees) on a step's corner
  // pushes that corner up to 2.2 cm into the step, and a cast that starts inside a step cannot see it.
  // So the box is lifted clear and brought down onto its skin, as a landing would leave it.
  constexpr float kLift = 0.03f;
  const Vec2 rest = rb2d->position();
  rb2d->SetRotation(0);
  rb2d->SetPosition(rest + Vec2{0, kLift});
  const int count = rb2d->Cast({0, -1}, contactFilter, hitBuffer, kLift + shellRadius);
  float drop = kLift;
  for (int i = 0; i < count; ++i) {
    const CastHit& hit = hitBuffer[static_cast<size_t>(i)];
    if (hit.normal.y > minGroundNormalY && hit.collider->tag() != obstacleTag_)
      drop = std::min(drop, std::max(hit.distance - shellRadius, 0.0f));
  }
  rb2d->SetPosition(rest + Vec2{0, kLift - drop});
}

void Player::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject->CompareTag(obstacleTag_)) return;
  // The death timer runs on whatever the box still meets: a dead box batted between obstacles, or
  // tumbling down a long falling staircase, met the stairs again and again, and each contact put its end
  // off, for ever.
  if (collision.contactCount() > 0 && collision.GetContact(0).normal.x == 0) {
    const Vec3 pos = thisT_->position();
    // A new step: strictly further right and at another height.
    if (lastPos_.x < pos.x && std::fabs(pos.y - lastPos_.y) > 0.05f) {
      positions_.push_back(pos);
      lastPos_ = pos.xy();
      GameManager::instance->IncreaseScore();
    }
    if (spring) spring->Init();
  }
  if (!canControl && !dead && !GameManager::instance->menu && !Catched())
    Core::PlaySound(Channel(kBump), hitSFX, 0);
}

void Player::EnablePlayer() {
  waterAd_ = disable = stopped_ = pushed = dead = releaseWaiting_ = false;
  canControl = true;
  // The time the cat has been hidden carries over a knock: a fist beside a tap knocks the box again
  // before a whole timeout has passed, and the cat would never look out, no touch could hop, and the run
  // would never end.
  stopTime_ = fallOutTime_ = turnedTime_ = 0;
  waterDried_ = false;
  thisT_->SetRotation(0);
  rb2d->SetVelocity({0, 0});
  rb2d->SetAngularVelocity(0);
  rb2d->SetKinematic(true);
  if (spring) spring->Init();
}

void Player::ResetPlayer() {
  waterAd_ = false;
  if (PlayerMask::instance) PlayerMask::instance->EnableMask(false);
  positions_.clear();
  lastPos_ = thisT_->position().xy();
  hitTimes_ = 0;
  waterHits_ = 0;
  waterDried_ = false;
  if (PlayerCamera::instance) PlayerCamera::instance->ResetPosition();
  if (PlayerBounds::instance) PlayerBounds::instance->Replaced();
  hiddenTime_ = 0;  // a knock carries the cat's hidden time over; a new run starts it afresh, as a new scene does
  spider_ = nullptr;
  lastHitBy_ = nullptr;
  // The same for the rest of what the runs before timed: no hop under way, no hit, drop or death that
  // counts for this run, so a run's start need not carry any of it. (The rift is kept: a restart in it
  // stays in it until the next hop.)
  jumped_ = false;
  jumpTime_ = lastHitTime_ = lastWaterTime_ = deathTime_ = 0;
}

void Player::EnableColliders(bool enabled) {
  for (Collider* c : playerColliders_) c->SetEnabled(enabled);
}

Player::Carried Player::carried() const {
  Carried c{movement_,     hitVelocity_,   jumpTime_, hitTorque_,  curAngle_,      lastHitTime_, deathTime_,
            hitDirection_, wallHitOffset_, jumped_,   shadowMode_, shadowUnlocked_};
  c.lastWaterTime = lastWaterTime_;
  return c;
}

void Player::SetCarried(const Carried& c) {
  movement_ = c.movement;
  hitVelocity_ = c.hitVelocity;
  jumpTime_ = c.jumpTime;
  hitTorque_ = c.hitTorque;
  curAngle_ = c.curAngle;
  lastHitTime_ = c.lastHitTime;
  lastWaterTime_ = c.lastWaterTime;
  deathTime_ = c.deathTime;
  hitDirection_ = c.hitDirection;
  wallHitOffset_ = c.wallHitOffset;
  jumped_ = c.jumped;
  shadowMode_ = c.shadowMode;
  shadowUnlocked_ = c.shadowUnlocked;
}

void Player::Respawn(Vec3 position, bool reset) {
  // The last run's delayed end (a push, water) belongs to that run: left pending, it would end this one.
  CancelInvoke(&Player::GameOver);
  CancelInvoke(&Player::FallSound);
  thisT_->SetPosition(position);
  EnablePlayer();
  EnableColliders(true);
  gameObject().SetActive(true);
  if (headAnimator) {
    headAnimator->SetBool(hideHitId_, false);
    headAnimator->SetBool(hideId_, false);
  }
  if (reset) ResetPlayer();
}

void Player::Continue() {
  gameObject().SetActive(false);  // stops the box's routines
  // Back on the second-to-last landing; a run with fewer landings starts again where runs start.
  const Vec3 at = positions_.size() >= 2 ? positions_[positions_.size() - 2]
                  : GameManager::instance       ? GameManager::instance->spawnPos()
                                                : transform().position();
  Respawn(at, false);
}

// ---------------------------------------------------------------------------------------------------
// Obstacles

namespace {
// The music switch is the game's one sound switch; stored only once the player used it, on by default.
bool SoundOn() {
  const Prefs& prefs = Prefs::Current();
  return !prefs.HasKey(PrefKeys::music) || prefs.GetInt(PrefKeys::music) == 1;
}
}  // namespace

void Player::HitBuzz() const {
  if (hitBuzzMs > 0 && !GameManager::instance->gameOver && SoundOn()) Haptics::Buzz(hitBuzzMs);
}

void Player::HitStart(Vec2 hit_position, int sound_index) {
  ++hitTimes_;
  lastHitTime_ = Core::unscaledTime();
  disable = false;
  spider_ = nullptr;  // a hit frees the box from the spider
  if (PlayerMask::instance) PlayerMask::instance->EnableMask(false);
  if (!PlayerHead::instance->hidden) SetHiddenHalf(true);
  if (!GameManager::instance->gameOver)
    Core::PlaySound(Channel(kObstacle), obstacleSFX[static_cast<size_t>(sound_index)], 0);
  HitBuzz();
  canControl = false;
  rb2d->SetKinematic(false);
  stopped_ = false;
  stopTime_ = 0;
  if (hit) hit->SetPosition({hit_position.x, hit_position.y, 0});
  if (hitFX_) hitFX_->Play();
}

void Player::Hit(GameObject* hit_obj, Vec2 hit_position, float hit_power, int sound_index, float torque) {
  if (shadowMode_) return;  // immune in the rift
  lastHitBy_ = hit_obj;
  HitStart(hit_position, sound_index);
  const Vec3 pos = thisT_->position();
  hitVelocity_ = pos.xy() - hit_position;
  rb2d->SetVelocity(hitVelocity_.Normalized() * hit_power);
  hitDirection_ = SignOrPlus(hitPoint.x - pos.x);
  LoseCoinOnHit();
  hitTorque_ = (hitPoint.y < pos.y ? -torque : torque) * kTorqueFactor;
  rb2d->AddTorque(hitTorque_);
}

void Player::Hit(GameObject* hit_obj, Vec2 hit_position, Vec2 hit_direction, float hit_power, int sound_index) {
  if (shadowMode_) return;
  lastHitBy_ = hit_obj;
  HitStart(hit_position, sound_index);
  hitVelocity_ = hit_direction;
  rb2d->SetVelocity(hit_direction * hit_power);
  hitDirection_ = SignOrPlus(hitPoint.x - thisT_->position().x);
  LoseCoinOnHit();
}

void Player::LoseCoinOnHit() {
  // Every other hit or so knocks a coin out of the box, towards the side of the box's last contact.
  if (Random::Value() > kCoinLossChance && !GameManager::instance->gameOver && PlayerCoins::instance)
    PlayerCoins::instance->LoseCoin({Random::Range(kCoinKickMin, 1.0f) * hitDirection_, kCoinKickUp, 0});
}

void Player::WaterHit(bool videoTap) {
  if (shadowMode_ || curAngle_ > kWaterTiltLimit) return;
  ++waterHits_;
  lastHitTime_ = lastWaterTime_ = Core::unscaledTime();
  waterAd_ = videoTap;
  const SFX& water = obstacleSFX[3];
  if (PlayerHead::instance->hidden) {
    // Each drop on the hidden cat sounds higher; past the limit, silence.
    if (waterHits_ <= kWaterLimit)
      Core::PlaySound(Channel(kBump), water, water.pitch + static_cast<float>(waterHits_) * kWaterPitchStep);
    return;
  }
  Core::PlaySound(Channel(kMeow), meowSFX, 0);
  Core::PlaySound(Channel(kBump), water, 0);
  SetHidden(true);
}

void Player::PushPlayer() {
  if (shadowMode_) return;
  disable = false;
  spider_ = nullptr;
  if (PlayerMask::instance) PlayerMask::instance->EnableMask(false);
  canControl = false;
  Core::PlaySound(Channel(kObstacle), obstacleSFX[0], 0);
  HitBuzz();
  SetHidden(true);
  if (!grounded) {  // knocked down in the air: the rest check decides
    Core::PlaySound(Channel(kObstacle), obstacleSFX[0], 0);
    rb2d->SetKinematic(false);
    rb2d->SetVelocity({0, -1});
    stopped_ = false;
    stopTime_ = 0;
    return;
  }
  // Pushed off its step: it drops through the stairs.
  pushed = true;
  if (PlayerCamera::instance) PlayerCamera::instance->stop = true;
  Core::PlaySound(Channel(kObstacle), pushSFX, 0);
  Invoke(&Player::FallSound, 0.1f);
  EnableColliders(false);
  thisT_->SetPosition(thisT_->position() - Vec3{0, kPushSink, 0});
  if (!dead) {
    dead = true;
    Invoke(&Player::GameOver, 3);
  }
}

void Player::FallSound() { Core::PlaySound(Channel(kBump), fallSFX, 0); }

void Player::CatchPlayer(Transform& spider_transform) {
  if (!shadowMode_) StartCoroutine(Catch(&spider_transform));
}

Routine Player::Catch(Ref<Transform> caught) {
  Core::PlaySound(Channel(kObstacle), obstacleSFX[2], 0);
  HitBuzz();
  if (!PlayerHead::instance->hidden) SetHidden(true);
  if (PlayerMask::instance) PlayerMask::instance->EnableMask(true);
  co_await WaitEndOfFrame();
  disable = true;
  spider_ = caught;
  canControl = false;
  rb2d->SetKinematic(true);
}

// ---------------------------------------------------------------------------------------------------
// How a run ends

void Player::GameOver() {
  if (!GameManager::instance->gameOver) GameManager::instance->GameOver(false);
}

void Player::HitsCounter() {
  const float now = Core::unscaledTime();
  if (hitTimes_ < kHitLimit) {
    if (now - lastHitTime_ > kHitQuiet && curAngle_ < 15) hitTimes_ = 0;
  } else if (!dead) {
    dead = true;
    GameOver();
  }

  if (waterHits_ < kWaterLimit) {
    // Counted from the last drop, not from the last hit of any kind: a fist knocking a wet box at rest
    // every 1.4 s kept the count from ever drying, and the rest check gives no control back while it
    // stands, so the box lay upright, knocked, for ever.
    if (waterHits_ != 0 && now - lastWaterTime_ > kWaterQuiet && !Catched()) {
      waterHits_ = 0;
      waterDried_ = true;
      if (!canControl) {
        // A box pushed off its step is falling through the stairs to its end: drying off must not bring it
        // back to life in there, its colliders off, to fall for ever.
        if (!pushed) {
          stopped_ = true;
          CheckPlayer();
        }
      } else if (PlayerHead::instance->hidden && curAngle_ < 15 && headAnimator) {
        headAnimator->SetBool(hideId_, false);
      }
    }
  } else if (!dead) {
    dead = true;
    // A video tap's fifth drop plays the extra video, which opens the menu, in place of the water timer
    // (without a controller the death timer ends the run); a run already over is left as it is.
    if (!waterAd_) Invoke(&Player::GameOver, 0.35f);
    else if (AdsController::instance && !GameManager::instance->gameOver) AdsController::instance->ExtraAd();
  }
}

void Player::GameOverCheck() {
  const float dt = Core::unscaledDeltaTime();
  // Fall: nothing at all below the box.
  const unsigned mask = ~PlayerBounds::instance->ignoreMask;
  CastHit below = PhysicsWorld::Of(scene())->CircleCast(rb2d->position(), kFallProbeRadius, {0, -1}, kUnlimited, mask);
  if (!below && !pushed) {
    fallOutTime_ += dt;
    if (PlayerCamera::instance) PlayerCamera::instance->stop = true;
    if (fallOutTime_ > kFallTime) {
      Log::Write("Fall");
      GameOver();
      fallOutTime_ = 0;
    }
  }
  // The head comes out after a while on the ground.
  PlayerHead& head = *PlayerHead::instance;
  // Counted from the first time the water dries off, even if drops come again: under a drip just slower
  // than the water's quiet time the count dries for a frame at a time, and the cat would never look out.
  if (grounded && canControl && head.hidden && (waterHits_ == 0 || waterDried_)) {
    hiddenTime_ += dt;
    if (hiddenTime_ > kHeadTimeout) {
      head.hidden = head.hiddenHalf = false;
      if (headAnimator) {
        headAnimator->SetBool(hideId_, false);
        headAnimator->SetBool(hideHitId_, false);
      }
      hiddenTime_ = 0;
      waterDried_ = false;
      // A finger held down hops the box the moment the cat looks out. Otherwise a drip just slower than
      // the water's quiet time hides it again in the very next step, before a hop could be asked for,
      // and the box stands there for ever: neither drowned nor able to hop.
      if (HopAsked() && !GameManager::instance->gameOver) Hop();
    }
  }
  // Stuck: tilted, slow and lying on something for too long. A knocked box wedged between two corners
  // counts whether or not its own cast calls it grounded; it may creep there, never quite at rest. One
  // that a spider holds in the air is neither: it is out of control and tilted all the way up.
  if (curAngle_ > kStuckTilt && rb2d->speed() < kStuckSpeed && !GameManager::instance->gameOver &&
      (grounded || (!canControl && !Catched()))) {
    turnedTime_ += dt;
    if (turnedTime_ > kStuckTime) {
      Log::Write("Stucked");
      GameOver();
      turnedTime_ = 0;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// The rift

void Player::EdgeDetection() {
  PlayerBounds& bounds = *PlayerBounds::instance;
  if (grounded) {
    if ((bounds.OnLeftEdge() || bounds.OnRightEdge()) && canControl && !shadowMode_ && rb2d->speed() == 0) {
      shadowMode_ = true;
      ++riftEntries_;
      Core::PlaySound(Channel(kBump), hideSFX, 0);
      bounds.SetRift(true);
      if (headAnimator) headAnimator->SetBool(hideId_, false);
      PlayerHead::instance->hidden = false;  // so a tap can jump out at once
      disable = true;
      rb2d->SetVelocity({0, 0});
      if (!shadowUnlocked_) {
        if (Services::instance) Services::instance->UnlockAchivement(Services::instance->riftAchievement);
        shadowUnlocked_ = true;
        Core::SetBool(PrefKeys::shadow, true);
      }
    }
  } else if (shadowMode_) {
    shadowMode_ = false;
    disable = false;
    bounds.SetRift(false);
  }
}

Routine Player::ColliderBlink() {
  EnableColliders(false);
  // Off for five frames to leave the crack, unless the hop was cut short and the box is already coming
  // down: without its colliders its own cast finds nothing and it would fall into the treads it stood on.
  for (int i = 0; i < 5; ++i) {
    co_await WaitFrame();
    if (velocity.y < 0) break;
  }
  EnableColliders(true);
}

}  // namespace hm
