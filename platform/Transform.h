// Position, rotation (degrees about z) and scale of a scene object, relative to its parent.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace hm {

class GameObject;

/// Bumped by every change to any transform's pose and any object's layer on this thread, so that whoever
/// mirrors them (the physics world before a cast) skips its walk over everything when nothing changed.
inline thread_local uint32_t poseEdits = 0;
/// Bumped by every change of a parent on this thread: a cached `Transform::root()` is good while it stands.
inline thread_local uint32_t hierarchyEdits = 0;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
  /// Room for `count` children, so parenting up to that many here later allocates nothing.
  void ReserveChildren(size_t count) { children_.reserve(count); }
  /// Re-parents this transform; with `worldPositionStays` the world pose is kept, else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  // Local pose.
  Vec3 localPosition() const { return localPosition_; }
  float localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  // Setting the pose a transform already has changes nothing, so it is not counted as a change: a part
  // set to the same place every frame would make every mirror of it look again.
  void SetLocalPosition(Vec3 p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    Touch();
  }
  void SetLocalRotation(float degrees) {
    if (degrees == localRotation_) return;
    localRotation_ = degrees;
    Touch();
  }
  void SetLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    Touch();
  }

  // World pose.
  Vec3 position() const;
  float rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(float worldDegrees);
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

  // Conversions between this transform's local space and world space.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  /// Rotation only.
  Vec3 TransformDirection(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 world) const;
  /// The object's right (+x) and up (+y) axes in world space.
  Vec2 right() const { return TransformDirection({1, 0, 0}).xy(); }
  Vec2 up() const { return TransformDirection({0, 1, 0}).xy(); }

  /// Grows whenever this transform or an ancestor was set from outside; systems that mirror the pose
  /// (physics bodies) compare it with the value they last saw.
  uint32_t version() const;
  /// The top of this transform's hierarchy (itself when it has no parent).
  Transform& root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
  }
  /// On a root: grows with every pose change (and layer change) of any transform in its hierarchy, so a
  /// mirror of the hierarchy can skip it whole while this stands.
  uint32_t treeEdits() const { return treeEdits_; }
  /// Counts a change that mirrors must see without moving anything (an object's layer).
  void NoteEdit() {
    ++poseEdits;
    ++root().treeEdits_;
  }

  // ---- Where the frame draws it ----
  // Physics moves bodies in fixed steps that do not line up with frames, so a body is drawn between its
  // last two step poses, and what follows a body is drawn following that. The drawn pose is for the
  // eye only: nothing above reads it, so gameplay never depends on how often frames come.

  /// World pose the frame draws: a drawn pose of its own where one is set (see SetDrawnPose), else the
  /// local pose under the parent's drawn one; the pose itself where nothing along the chain has one.
  Vec3 drawnPosition() const;
  float drawnRotation() const;
  /// `local` mapped to the world as drawn.
  Vec3 DrawnTransformPoint(Vec3 local) const;
  /// Draws this object at a world pose of its own. It holds until the transform (or an ancestor) is set
  /// again, so a pose moved outside the one that set this is drawn where it is: a teleport snaps.
  void SetDrawnPose(Vec3 worldPosition, float worldDegrees);
  void ClearDrawnPose() { drawnSet_ = false; }
  /// The drawn pose of its own, while it holds; null otherwise.
  struct DrawnPose {
    Vec3 position;
    float rotation;
  };
  const DrawnPose* drawnPose() const {
    return drawnSet_ && drawnVersion_ == version() ? &drawn_ : nullptr;
  }

  // ---- Between two ticks (the scene's) ----
  /// Where it was drawn as the tick `tickStartSerial` began: a frame drawn before that tick's end is
  /// drawn between there and where the tick left it.
  DrawnPose tickStartPose{};
  uint64_t tickStartSerial = 0;
  /// Its local pose then, and whether it had a drawn pose of its own: one that kept both follows its
  /// parent as drawn, and is not drawn between ticks on its own.
  Vec3 tickStartLocalPosition{};
  float tickStartLocalRotation = 0;
  bool tickStartOwnDrawn = false;
  /// The drawn pose as it stands, to be put back exactly after a frame drawn between ticks.
  struct DrawnState {
    DrawnPose drawn;
    uint32_t version;
    bool set;
  };
  DrawnState drawnState() const { return {drawn_, drawnVersion_, drawnSet_}; }
  void RestoreDrawnState(const DrawnState& s) {
    drawn_ = s.drawn;
    drawnVersion_ = s.version;
    drawnSet_ = s.set;
  }

 private:
  void Touch() {
    ++version_;
    NoteEdit();
  }

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  uint32_t version_ = 0;
  uint32_t treeEdits_ = 0;
  DrawnPose drawn_{};
  uint32_t drawnVersion_ = 0;
  bool drawnSet_ = false;
};

/// Tells whether anything in a transform's hierarchy changed since it was last asked: a mirror of many
/// objects (the physics world) checks one counter per object instead of walking each one's parents. A copy
/// starts afresh, since it watches another object.
class HierarchyWatch {
 public:
  HierarchyWatch() = default;
  HierarchyWatch(const HierarchyWatch&) {}
  HierarchyWatch& operator=(const HierarchyWatch&) {
    stamp_ = ~0u;
    return *this;
  }
  /// Whether Changed could answer true: false means nothing moved, without touching the transform.
  bool MaybeChanged() const { return stamp_ != hierarchyEdits || root_->treeEdits() != edits_; }
  bool Changed(Transform& t) {
    if (stamp_ != hierarchyEdits) {  // re-parented somewhere since: find the root again
      root_ = &t.root();
      stamp_ = hierarchyEdits;
      edits_ = root_->treeEdits();
      return true;
    }
    const uint32_t edits = root_->treeEdits();
    if (edits == edits_) return false;
    edits_ = edits;
    return true;
  }

 private:
  Transform* root_ = nullptr;
  uint32_t stamp_ = ~0u;
  uint32_t edits_ = 0;
};

}  // namespace hm
