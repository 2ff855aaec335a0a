// Value types of the 2D physics layer: contact filters, cast and ray results, contact points and the
// collision record handed to OnCollision* handlers. No engine types appear here.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/Math.h"

namespace hm {

class Collider;
class Rigidbody;
class GameObject;
struct PhysicsWorldImpl;

/// A length that means "as far as the world goes" for ray and circle casts.
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

/// How a force or torque is applied: spread over the next physics step, or as an instant impulse.
enum class ForceMode : uint8_t { Force, Impulse };

enum class BodyType : uint8_t { Static, Kinematic, Dynamic };

/// Which colliders a query considers.
struct ContactFilter {
  /// Trigger colliders are considered only when set.
  bool useTriggers = false;
  /// When set, only colliders whose object's layer is in `layerMask`.
  bool useLayerMask = false;
  /// Bit i: layer i.
  uint32_t layerMask = ~0u;

  void SetLayerMask(uint32_t mask) {
    layerMask = mask;
    useLayerMask = true;
  }
};

/// One result of a body cast, ray cast or circle cast.
struct CastHit {
  /// World point of the contact on the surface hit.
  Vec2 point{};
  /// Unit normal of the surface hit, pointing away from it (towards the caster).
  Vec2 normal{};
  /// Distance travelled along the cast before the contact, exact to the surface (no skin).
  float distance = 0;
  /// The collider hit; null when nothing was hit.
  Collider* collider = nullptr;
  explicit operator bool() const { return collider != nullptr; }
};

/// One point of a touching pair.
struct ContactPoint {
  Vec2 point{};
  /// Unit normal pointing from the other collider towards the receiving one.
  Vec2 normal{};
  /// Negative when the shapes' skins overlap.
  float separation = 0;
};

/// A touching pair as one side sees it, for OnCollisionEnter/Stay/Exit. Valid during the handler only.
class Collision {
 public:
  static constexpr int kMaxContacts = 4;

  /// The other side.
  Collider* collider = nullptr;
  /// The other side's body (null when the other collider sits on no body of its own).
  Rigidbody* rigidbody = nullptr;
  /// The other side's object.
  GameObject* gameObject = nullptr;
  /// The receiving side's collider.
  Collider* otherCollider = nullptr;
  /// The other body's velocity minus the receiving body's, when the contact began (enter) or now.
  Vec2 relativeVelocity{};

  int contactCount() const { return count_; }
  const ContactPoint& GetContact(int i) const { return contacts_[i]; }
  /// Copies up to `capacity` contacts into `out`; returns how many were copied.
  int GetContacts(ContactPoint* out, int capacity) const {
    int n = count_ < capacity ? count_ : capacity;
    for (int i = 0; i < n; ++i) out[i] = contacts_[i];
    return n;
  }

  /// Up to kMaxContacts points are kept per pair (a box on a stair corner touches with four).

 private:
  friend struct PhysicsWorldImpl;
  ContactPoint contacts_[kMaxContacts];
  int count_ = 0;
};

}  // namespace hm
