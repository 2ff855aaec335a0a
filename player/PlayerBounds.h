// Probes the ground under the box's two bottom corners every physics step and raises `left` or `right`
// when a corner spans a gap whose far edge lies outside the box while the box's other half stands on
// ground: a crack the box can slip into. Added to the box after Player, so it probes where the move of
// the same physics step left the box.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class GameObject;
class PhysicsWorld;
class Rigidbody;

class PlayerBounds : public Behaviour<PlayerBounds> {
 public:
  static PlayerBounds* instance;

  /// Layers the probes (and the player's fall check) ignore, as a bit mask.
  unsigned ignoreMask = 0;
  /// The coins label on the box; hidden while in the rift.
  Ref<GameObject> coinsHud;
  /// From each outer probe point inwards to the inner probe point.
  float edgeOffset = 0.1f;
  /// Outer probe points lie this far outside the box's sides.
  float edgeOffsetOuter = 0.01f;
  /// How far below the box's bottom edge the probes reach.
  float checkDistance = 0.11f;
  /// Width and height of the box, for the probe points.
  Vec2 boxSize{};

  Vec2 leftPoint{}, rightPoint{}, leftOffsetPoint{}, rightOffsetPoint{};

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void SetRift(bool enable);
  /// The box was put back where runs start: what the probes found where it stood before no longer holds
  /// until the next physics step probes again (the points follow the box at once, no crack under it).
  void Replaced();
  bool CanRift() const { return left_ || right_; }
  bool OnLeftEdge() const { return left_; }
  bool OnRightEdge() const { return right_; }
  /// The height of the box's bottom edge.
  float LoverY() const { return rightPoint.y; }

 private:
  bool Probe(Vec2 q) const;
  void PlacePoints();
  Rigidbody* body_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  bool left_ = false, right_ = false;
};

}  // namespace hm
