// The box the user plays: a cat in a box that hops up the staircase. Its own cast-and-move body
// (Physics) carries it; this turns the tap flags into hops, notices bumps into stair walls and ceilings,
// decides at rest whether the box gets control back or is dead, records landings and scores them, takes
// obstacle hits, water, pushes and the spider's catch, enters and leaves the rift, and ends the run.
#pragma once

#include <vector>

#include "core/Records.h"
#include "platform/AudioSource.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Tags.h"
#include "platform/Transform.h"
#include "player/Physics.h"

namespace hm {

class Animator;
class Collider;
class ParticleEffect;
class SpringEffect;

class Player : public Behaviour<Player, Physics> {
 public:
  static Player* instance;

  // ---- Tuning ----
  /// Horizontal speed while airborne, world units per second.
  float moveSpeed = 5;
  /// Vertical speed given at the start of a jump.
  float jumpForce = 7;
  /// The user controls the box; false while it is knocked, pushed or caught.
  bool canControl = true;
  /// Pushed off its step; the run is ending.
  bool pushed = false;
  /// Dead; game over follows.
  bool dead = false;
  /// The head's animator: bools "hide", "hide_hit", "pushed".
  Ref<Animator> headAnimator;
  JumpSFX jumpSFX;
  SFX meowSFX;
  /// Bump sound (stair wall, tumbling contacts).
  SFX hitSFX;
  /// Obstacle sounds: 0 saw/spike/fist and push, 1 dog, 2 spider's catch, 3 water.
  std::vector<SFX> obstacleSFX;
  SFX pushSFX;
  /// Played 0.1 s after a push.
  SFX fallSFX;
  /// Slipping into the rift.
  SFX hideSFX;
  /// A buzz of the device when an obstacle hits, pushes or catches the box, ms (0: none). It follows the
  /// music switch: a player who silenced the game is not buzzed either.
  int hitBuzzMs = 0;
  /// The hit effect, moved to where an obstacle hit.
  Ref<Transform> hit;
  /// The box's stretch visual.
  Ref<SpringEffect> spring;

  // ---- Handlers ----
  void Awake() override;
  void OnDestroy() override;
  void OnCollisionEnter(const Collision& collision) override;

  // ---- For other components ----
  Vec3 Position() const { return thisT_->position(); }
  /// The body's own velocity, not the rigid body's.
  Vec2 Velocity() const { return velocity; }
  Transform& PlayerTransform() const { return *thisT_; }
  bool Grounded() const { return grounded; }
  /// Held by a spider that still exists.
  bool Catched() const { return static_cast<bool>(spider_); }
  Transform* Spider() const { return spider_.get(); }
  int WaterHits() const { return waterHits_; }
  bool InRift() const { return shadowMode_; }
  /// Times the box has slipped into the rift since it was made (a run's start carried in does not count).
  int riftEntries() const { return riftEntries_; }
  /// The object of the last obstacle hit since the run began (null when none, or released since).
  GameObject* LastHitBy() const { return lastHitBy_.get(); }
  /// Puts the box at `position` with control; `reset` also clears the run's landings and counters.
  void Respawn(Vec3 position, bool reset);
  /// Back onto the landing before the last one, keeping score, landings and counters.
  void Continue();

  // ---- Obstacles ----
  /// Knocked away from `hit_position` at `hit_power`, with a spin of `torque`.
  void Hit(GameObject* hit_obj, Vec2 hit_position, float hit_power, int sound_index, float torque);
  /// Knocked along `hit_direction` (not normalised) times `hit_power`, no spin.
  void Hit(GameObject* hit_obj, Vec2 hit_position, Vec2 hit_direction, float hit_power, int sound_index);
  /// A water drop; `videoTap` marks a tap whose fifth drop offers a video.
  void WaterHit(bool videoTap);
  /// A push from above (a dog landing on the box).
  void PushPlayer();
  /// The spider takes the box.
  void CatchPlayer(Transform& spider_transform);

  // ---- Read access for tests and the bot ----
  const std::vector<Vec3>& positions() const { return positions_; }
  int hitTimes() const { return hitTimes_; }
  float curAngle() const { return curAngle_; }
  bool shadowUnlocked() const { return shadowUnlocked_; }

  /// What the box keeps across a respawn (timers, the last hit, the rift), for a recorded run that starts
  /// from it.
  struct Carried {
    Vec2 movement{}, hitVelocity{};
    float jumpTime = 0, hitTorque = 0, curAngle = 0, lastHitTime = 0, deathTime = 0, hitDirection = 1,
          wallHitOffset = 0;
    bool jumped = false, shadowMode = false, shadowUnlocked = false;
    float lastWaterTime = 0;
  };
  Carried carried() const;
  void SetCarried(const Carried& c);

 protected:
  void ComputeVelocity() override;


 private:
  void EnablePlayer();
  void ResetPlayer();
  void CheckPlayer();
  /// Brings a box just set upright down onto its skin on what it stands on.
  void StandOnSkin();
  void EnableColliders(bool enabled);
  void HitStart(Vec2 hit_position, int sound_index);
  void HitBuzz() const;
  void HitSide();
  /// A hit's chance of throwing one of the run's coins out of the box.
  void LoseCoinOnHit();
  void GameOver();
  void HitsCounter();
  void GameOverCheck();
  /// A finger asks for a hop: held, not within the last hop's latch, and no dialog over the game.
  bool HopAsked() const;
  /// The hop itself: its sounds, the rift's way out, the upward speed.
  void Hop();
  void EdgeDetection();
  void FallSound();
  Routine ColliderBlink();
  Routine Catch(Ref<Transform> spider);
  void SetHidden(bool hidden);
  void SetHiddenHalf(bool hiddenHalf);
  float UpAngle() const;
  AudioSource& Channel(int i) const { return *sources_[static_cast<size_t>(i)]; }

  Vec2 movement_{};
  bool jumped_ = false;
  float jumpTime_ = 0;
  // A release that came before any physics step had lifted the hop: its cut waits for the first step
  // that has, so the shortest tap still hops.
  bool releaseWaiting_ = false;
  Transform* thisT_ = nullptr;
  Vec2 lastPos_{};
  std::vector<AudioSource*> sources_;
  float hitTorque_ = 0;
  Vec2 hitVelocity_{};
  float curAngle_ = 0;
  bool stopped_ = false;
  std::vector<Vec3> positions_;
  ParticleEffect* hitFX_ = nullptr;
  std::vector<Collider*> playerColliders_;
  float stopTime_ = 0;
  float lastHitTime_ = 0;
  float lastWaterTime_ = 0;  // the last drop: the water counter's own quiet time runs from it
  float deathTime_ = 0;
  float hitDirection_ = 1;
  float fallOutTime_ = 0, hiddenTime_ = 0, turnedTime_ = 0;
  int hitTimes_ = 0;
  int waterHits_ = 0;
  bool waterDried_ = false;  // the water count has dried off since the cat last looked out
  Ref<Transform> spider_;
  Ref<GameObject> lastHitBy_;
  bool shadowMode_ = false;
  int riftEntries_ = 0;
  bool waterAd_ = false;
  bool shadowUnlocked_ = false;
  float wallHitOffset_ = 0;
  int hideId_ = -1, hideHitId_ = -1, pushedId_ = -1;  // the head animator's bools, resolved once
};

}  // namespace hm
