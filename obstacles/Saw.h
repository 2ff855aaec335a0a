// A spinning blade that travels along a short path of waypoints on the staircase, pausing at each one,
// and knocks the box away when it touches it. The generator creates it at the first waypoint and hands it
// its path; from then on it runs by itself until it is switched off behind the box.
#pragma once

#include <vector>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class Collider;

class Saw : public Behaviour<Saw> {
 public:
  // ---- Tuning ----
  /// The waypoint it starts at when `Randomize` is off.
  int startPoint = 0;
  /// Seconds of pause at every waypoint, drawn once per saw.
  Length stopDelay;
  /// Travel speed, world units per second, drawn once per saw.
  Length speed;
  /// Spin while travelling, degrees per rendered frame (so faster frames turn it faster).
  float spinSpeed = 10;
  /// How fast the spin eases out while the saw stands still: interpolation factor per second.
  float spinAcceleration = 15;
  /// Starts at a random waypoint and picks every next one at random.
  bool Randomize = false;
  /// After the last waypoint, on to the first; when off it turns back at each end.
  bool Loop = true;
  /// World positions of the path, in travel order (SetWayPoints).
  std::vector<Vec3> waypoints;

  /// Pause at every waypoint for this saw, seconds (drawn on the first frame).
  float delay = 0;
  /// Travel speed for this saw (drawn on the first frame).
  float curSpeed = 0;

  /// Takes the path over; the generator builds a fresh one for every saw and never touches it again.
  void SetWayPoints(std::vector<Vec3> points) { waypoints = std::move(points); }

  // ---- Handlers ----
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  /// The same hit, for a blade whose collider is a sensor (one the box cannot lean on).
  void OnTriggerEnter(Collider& other) override;

  // ---- Read access for tests ----
  int currentWaypoint() const { return curWaypoint_; }
  float currentSpin() const { return curSpin_; }
  float spinDirection() const { return spinDir_; }
  bool turningBack() const { return turnBack_; }

 private:
  void Move();
  void WayPointsLogic();

  Transform* thisT_ = nullptr;
  int curWaypoint_ = 0;
  Vec2 velocity_{};  // to the target, measured at the start of the frame
  float targetDistance_ = 0;
  bool turnBack_ = false;
  float stopTime_ = 0;  // Core::unscaledTime at the last arrival
  float spinDir_ = 0;   // +1 or -1 once it has moved
  float curSpin_ = 0;   // degrees per frame
  float rimRadius_ = 0;  // the blade's collider, for where a sensor meets the box
  ContactPoint contact_[1];
};

}  // namespace hm
