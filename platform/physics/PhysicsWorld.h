// The 2D physics world of a scene, on Box2D. It is a scene system: after the FixedUpdate handlers of each
// physics step it mirrors moved transforms into bodies, steps the engine, writes body motion back into
// transforms and then delivers the step's contact reports; each frame it places the bodies' drawn poses
// between their last two step poses. Nothing reaches game code from inside the
// engine's callbacks: contacts are collected during the step and handed out after it.
//
// Layers: a 32x32 collision matrix (all pairs collide by default). Layer and matrix changes take effect
// at the next query or step.
//
// Contact reports: OnCollisionEnter/Stay/Exit and OnTriggerEnter/Stay/Exit go to the components of both
// objects (and to the body's object when a collider sits on a child), once per collider pair per step,
// in the colliders' registration order. Pairs the engine does not track (a kinematic body against static
// or kinematic colliders) are found by a query of their own each step. A pair whose collider is switched
// off ends with an Exit to the side still on.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Scene.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

struct PhysicsWorldImpl;
class Collider;
class DistanceJoint;
class Rigidbody;

class PhysicsWorld : public SceneSystem {
 public:
  /// Creates the world and adds it to `scene`'s systems. One world per scene.
  explicit PhysicsWorld(Scene& scene, Vec2 gravity = {0, -9.81f});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The world of `scene`, or null.
  static PhysicsWorld* Of(const Scene& scene);

  Vec2 gravity() const;
  void SetGravity(Vec2 g);
  /// Solver iterations per step.
  int velocityIterations = 8;
  int positionIterations = 3;

  // ---- Layer collision matrix ----
  void SetLayerCollision(int layerA, int layerB, bool collide);
  /// By the scene's layer names (set-up only); false when either name is not a layer.
  bool SetLayerCollision(std::string_view layerA, std::string_view layerB, bool collide);
  bool GetLayerCollision(int layerA, int layerB) const;
  /// The layers that `layer` collides with, one bit each.
  uint32_t GetLayerCollisionMask(int layer) const;

  // ---- Queries (first hit; a default CastHit when nothing is hit). Triggers are ignored. ----
  CastHit Raycast(Vec2 origin, Vec2 direction, float distance = kUnlimited, uint32_t layerMask = ~0u);
  CastHit CircleCast(Vec2 origin, float radius, Vec2 direction, float distance = kUnlimited,
                     uint32_t layerMask = ~0u);
  /// Whether the casts above would hit anything: the same answer, without the search for the nearest hit.
  bool RaycastAny(Vec2 origin, Vec2 direction, float distance = kUnlimited, uint32_t layerMask = ~0u);
  bool CircleCastAny(Vec2 origin, float radius, Vec2 direction, float distance = kUnlimited,
                     uint32_t layerMask = ~0u);

  /// Notes where every moving body starts the coming step.
  void BeginFixedStep() override;
  /// Advances the world by `dt` and delivers the step's contacts.
  void FixedStep(float dt) override;
  /// Draws every body that moved in the last step `stepFraction` of the way from its pose at the step's
  /// start to its pose now, rotation by the shorter way round. A body moved since that step (a respawn, a
  /// position set by game code between steps) or switched on since is drawn where it is.
  void PlaceDrawnPoses(float stepFraction) override;

  /// Builds the engine's world afresh from the scene's bodies, colliders and joints, in the order they
  /// were registered, at the first query or step of the next frame (after the objects destroyed in this
  /// one have gone): what the engine does next then depends on the scene as it is, not on the bodies,
  /// contacts and tree nodes of everything that came and went before. Velocities and poses carry over.
  void RebuildNextFrame();

  // ---- Introspection for tests and benchmarks ----
  /// Runs only the engine's own step (no transform mirroring, no reports): the baseline cost.
  void StepEngineOnly(float dt);
  /// True while contact reports are being handed out.
  bool delivering() const;
  int bodyCount() const;

  // ---- For the layer's own components ----
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(DistanceJoint& j);
  void Unregister(DistanceJoint& j);
  /// Removes a destroyed body's engine object, with the joints on it.
  void DestroyBody(Rigidbody& rb);
  void MarkDirty(Collider& c);
  void MarkDirty(Rigidbody& rb);
  PhysicsWorldImpl& impl() { return *impl_; }

 private:
  Scene& scene_;
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace hm
