// A body that moves itself: every physics step it applies gravity to its own velocity, casts its colliders
// along the move and stops at the first contact, instead of leaving the motion to the engine. It decides
// whether it stands on ground, remembers the last ground normal and walks along that ground's tangent.
// The base of Player: concrete bodies derive through Behaviour<Derived, Physics>.
#pragma once

#include <array>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class PhysicsWorld;
class Rigidbody;

class Physics : public Component {
 public:
  /// A contact whose normal's y is strictly above this counts as ground.
  float minGroundNormalY = 0.65f;
  /// Multiplier on the physics world's gravity.
  float gravityModifier = 1;
  /// Its local position becomes the rigid body's centre of mass on the first frame.
  Ref<Transform> centerOfMass;

  Physics();

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void RemapReferences(const CloneMap& map) override { centerOfMass.Remap(map); }

  /// What the body's own motion carries from step to step, and so across a respawn: its velocity, the
  /// ground and the last contact. Read and set for a recorded run that starts from it.
  struct Motion {
    Vec2 targetVelocity{}, velocity{}, groundNormal{}, currentNormal{}, hitPoint{};
    bool grounded = false;
    TagId hitTag = 0;
    float distance = 0;
  };
  Motion motion() const;
  void SetMotion(const Motion& m);

 protected:
  /// Copies the tuning; buffers and state start fresh.
  Physics(const Physics& other);

  /// Recomputes the cast filter's layer mask from the object's current layer.
  virtual void UpdateFilter();
  /// Every frame, after targetVelocity was reset: the subclass asks for its horizontal speed.
  virtual void ComputeVelocity() {}

  /// Velocity asked for this frame; only x is used.
  Vec2 targetVelocity{};
  /// Standing on ground; cleared at the start of every physics step and set again by the casts.
  bool grounded = false;
  /// Normal of the last ground met in a vertical pass; never reset.
  Vec2 groundNormal{};
  /// The rigid body on the same object (looked up at every enabling).
  Rigidbody* rb2d = nullptr;
  /// The body's own velocity, world units per second (not the rigid body's).
  Vec2 velocity{};
  ContactFilter contactFilter;
  /// Receives one cast's results.
  std::array<CastHit, 16> hitBuffer{};
  /// The results of the current cast, in the order the cast returned them.
  std::vector<CastHit> hitBufferList;
  /// Normal of the last processed result (x forced to 0 for ground met in a vertical pass).
  Vec2 currentNormal{};
  /// World point of the last processed result.
  Vec2 hitPoint{};
  /// Tag of the last processed result's collider.
  TagId hitTag = 0;
  /// Moves not longer than this cast nothing.
  static constexpr float minMoveDistance = 0;
  /// Skin added to every cast and taken off every hit distance.
  static constexpr float shellRadius = 0.01f;
  /// When set, a pass casts and updates every field above but does not move the body. A body that is not
  /// kinematic is never moved by a pass either: the engine moves it.
  bool disable = false;
  /// Length of the last pass's move after clipping (negative when it backs off).
  float distance = 0;
  /// The "obstacle" tag, resolved once: such surfaces are never ground.
  TagId obstacleTag_;

 private:
  void Movement(Vec2 move, bool yMovement);

  PhysicsWorld* world_ = nullptr;
};

}  // namespace hm
