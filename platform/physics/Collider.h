// The base of every collider component. A collider gives its object a shape in the physics world: on the
// Rigidbody of its object (or the nearest ancestor's), else on a static body of its own that follows the
// object's transform. Switching the component off (or its object) removes the shape and ends its contacts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/Tags.h"
#include "platform/Transform.h"
#include "platform/physics/PhysicsTypes.h"

class b2Body;
class b2Fixture;

namespace hm {

class PhysicsWorld;
class Rigidbody;

/// Receives a collider's shapes in the collider object's local space (the world maps them onto the body).
class ShapeSink {
 public:
  virtual void Box(Vec2 center, Vec2 size, float degrees) = 0;
  virtual void Circle(Vec2 center, float radius) = 0;
  /// A convex polygon of 3 to 8 points (a concave outline becomes its convex hull; points past 8 are dropped).
  virtual void Polygon(std::span<const Vec2> points) = 0;
  /// A two-sided segment.
  virtual void Edge(Vec2 a, Vec2 b) = 0;

 protected:
  ~ShapeSink() = default;
};

class Collider : public Component {
 public:
  /// Friction coefficient; a pair uses the square root of the product of its two values.
  float friction = 0.4f;
  /// Restitution, 0 = no bounce.
  float bounciness = 0;
  /// Mass per unit area, for dynamic bodies.
  float density = 1;

  Collider();
  ~Collider() override;

  /// A trigger reports OnTrigger* instead of colliding. Switchable at run time.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  TagId tag() const;
  int layer() const;
  bool CompareTag(TagId t) const { return tag() == t; }
  /// The world box around the collider's shapes as the physics world last placed them (at the last step,
  /// or when the collider was built); false while it has no shapes (switched off, not yet built).
  bool WorldBounds(Vec2& min, Vec2& max) const;
  /// The body the collider moves with (null when it sits on its own static body or is switched off).
  Rigidbody* attachedRigidbody() const { return attached_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider(const Collider& other);
  /// The shapes, in local space. Called whenever the world (re)builds the collider.
  virtual void BuildShapes(ShapeSink& sink) const = 0;
  /// Call after a shape parameter changed: the world rebuilds the collider before its next use.
  void MarkShapeChanged();
  /// Room for `count` shapes, so building up to that many later allocates nothing.
  void ReserveShapes(size_t count);

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  PhysicsWorld* world_ = nullptr;
  Rigidbody* attached_ = nullptr;
  b2Body* body_ = nullptr;       // the body holding the fixtures
  b2Body* ownStatic_ = nullptr;  // when on no Rigidbody
  std::vector<b2Fixture*> fixtures_;
  // The local ends each segment among the fixtures was made from (two a fixture; empty when they are not
  // all segments, or not known), and the transform's version and the hierarchy's then: a staircase
  // rebuilt in the same frame keeps a segment made from the same two points without working it out again.
  std::vector<Vec2> shapeEnds_;
  uint32_t shapeEndsVersion_ = 0;
  uint32_t shapeEndsHierarchy_ = ~0u;
  uint32_t id_ = 0;               // registration order: the deterministic order of reports
  uint32_t poseVersion_ = ~0u;    // transform version last mirrored into ownStatic_ / the fixtures
  Vec3 relPos_{};                 // pose relative to the attached body's object, for child colliders
  float relRot_ = 0;
  Vec3 relScale_{1, 1, 1};
  unsigned layerVersion_ = 0;
  HierarchyWatch watch_;          // whether its hierarchy moved since the last sync
  bool isTrigger_ = false;
  bool registered_ = false;
  bool dirty_ = true;
};

}  // namespace hm
