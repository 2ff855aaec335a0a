// Inside of the physics layer: the Box2D world and the bookkeeping around it. Only the layer's own .cpp
// files include this (and with it Box2D); game code sees the components and PhysicsWorld only.
#pragma once

#include <box2d/box2d.h>
#include <box2d/b2_distance.h>

#include <algorithm>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm {

class DistanceJoint;
class Rigidbody;
class Scene;

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }
inline Collider* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}
inline Rigidbody* RigidbodyOf(const b2Body* b) {
  return reinterpret_cast<Rigidbody*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}

/// The manifold of two shape children, in Box2D's own pairing (edges first, circles last; `swapped` tells
/// when that reversed them). False for pairs Box2D never collides (edge against edge).
bool CollideShapes(b2Manifold& m, const b2Shape* a, int childA, const b2Transform& xfA, const b2Shape* b, int childB,
                   const b2Transform& xfB, bool& swapped);

/// What b2World::QueryAABB does, shape by shape in its order, without its two virtual calls a shape:
/// `report(fixture)` answers whether to go on.
template <class Report>
void QueryFixtures(const b2World& world, const b2AABB& box, Report&& report) {
  struct Walk {
    const b2BroadPhase* broadPhase;
    Report* report;
    bool QueryCallback(int32 proxyId) {
      return (*report)(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId))->fixture);
    }
  } walk{&world.GetContactManager().m_broadPhase, &report};
  walk.broadPhase->Query(&walk, box);
}

/// Into `out`, the fixtures whose proxies meet `box`, each once (a chain has a proxy for every child), in
/// the order the engine's own query lists them.
inline void QueryCandidates(const b2World& world, const b2AABB& box, std::vector<b2Fixture*>& out) {
  out.clear();
  QueryFixtures(world, box, [&out](b2Fixture* f) {
    if (f->GetShape()->GetChildCount() > 1 && std::find(out.begin(), out.end(), f) != out.end()) return true;
    out.push_back(f);
    return true;
  });
}

/// One touching collider pair in one step, `a` registered before `b`.
/// One shape a circle cast may meet, with the distance at which the cast's path enters its box.
struct CastCandidate {
  float enter;
  b2Fixture* fixture;
  int child;
  Collider* collider;
  int index;  // its place among the shapes the world listed
};

struct ContactPair {
  Collider* a = nullptr;
  Collider* b = nullptr;
  uint32_t ida = 0, idb = 0;
  bool trigger = false;
  bool dead = false;  // a side was switched off while the reports were being handed out
  bool fromQuery = false;  // found by the kinematic query, not by the engine
  int count = 0;
  ContactPoint points[Collision::kMaxContacts];  // normals from a towards b
  Vec2 relativeVelocity{};                       // b's velocity minus a's
};

/// A pair that ended because a side was switched off; delivered at the next safe point.
struct PendingExit {
  Ref<Collider> a, b;
  ContactPair pair;
};

struct PhysicsWorldImpl final : b2ContactFilter, b2ContactListener {
  PhysicsWorldImpl(Scene& scene, Vec2 gravity);

  // b2ContactFilter / b2ContactListener: read-only bookkeeping, never game code.
  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
  void BeginContact(b2Contact* contact) override;

  bool LayersCollide(int a, int b) const { return (matrix[a & 31] >> (b & 31)) & 1u; }
  bool Passes(const Collider& c, const ContactFilter& f) const;

  /// Brings the engine up to date with the scene: new and changed colliders, moved transforms, layer
  /// and matrix changes. Cheap when nothing changed; every query and step starts with it.
  void Sync();
  /// Nothing changed since the last sync: the engine holds the scene as it is.
  bool UpToDate() const {
    return synced && poseEdits == syncedEdits && !collidersDirty && !matrixDirty && !jointsDirty;
  }
  /// `rb` has just set its own pose (its object's transform and its engine body) in a world that was up to
  /// date: when nothing else hangs below its object, that was the only change and the world stays so.
  void PosedItself(Rigidbody& rb);
  /// No other body and no collider but those on its own object below `rb`'s object.
  bool MovesAlone(Rigidbody& rb);
  void CreateBody(Rigidbody& rb);
  void AdoptColliders(Rigidbody& rb);
  void BuildCollider(Collider& c);
  bool RebuildKeepingEdges(Collider& c);
  void DestroyFixtures(Collider& c);
  /// New shapes for a collider whose scale or place on its body changed, in its existing fixtures; false
  /// when they no longer match (the caller rebuilds it).
  bool ReshapeCollider(Collider& c);
  /// The colliders in `region` changed shape, place or filter: kinematic bodies whose shapes overlap it
  /// look for their static and kinematic pairs again at the next step; the others keep theirs.
  void Restructured(const b2AABB& region);
  /// The same for the region of one collider's shapes (nothing for a dynamic body's: the engine's own).
  void Restructured(const Collider& c);
  static b2AABB RegionOf(const Collider& c);
  void SyncColliderPose(Collider& c);
  /// A collider the game moved or resized on a body that is not dynamic: its sleeping partners wake at
  /// the end of the sync.
  void Moved(Collider& c);
  void WakeUnder(const Collider& c);
  void CreateJoint(DistanceJoint& j);
  void Rebuild();
  bool rebuildPending = false;
  uint64_t rebuildAfterFrame = 0;
  void RefilterAll();

  void CollectContacts();
  void QueryKinematic(Rigidbody& rb);
  /// Into `candidates`, without the broad phase, the shapes on `layers` whose boxes meet `box` (not
  /// `body`'s, none of a dynamic body): false, and nothing gathered, when that would not be quicker.
  bool GatherFewOnLayers(const b2Body& body, const b2AABB& box, uint32_t layers);
  /// `wm`'s normal points from fa to fb.
  void AddPair(const b2Fixture* fa, const b2Fixture* fb, bool trigger, const b2WorldManifold* wm, int pointCount,
               bool fromQuery);
  void Deliver();
  void DeliverPair(const ContactPair& p, int kind);  // 0 enter, 1 stay, 2 exit
  void DeliverPending();
  void EndPairsOf(Collider& c);

  /// What b2PolygonShape::Set makes of a box's four corners (in either winding, none two within its weld
  /// distance), without its hull search: a glove or a spring is reshaped every frame it moves. The same
  /// vertices in the same order (counter-clockwise from the rightmost, lowest), normals and centroid.
  static void SetQuad(b2PolygonShape& shape, const b2Vec2* corners);
  /// TimeOfImpact for a circle of `radius` starting at `origin`, worked out exactly when it starts clear
  /// of the shape (the general sweep otherwise).
  static bool CircleTimeOfImpact(float radius, b2Vec2 origin, const b2Shape* shape, int child, const b2Transform& world,
                                 b2Vec2 dir, float maxDistance, CastHit& hit);
  /// Time of impact of `moving` (at xfA, translated along unit `dir`) against `other`, exact to the
  /// shapes' surfaces (no skin), as exact far from the origin as near it. False when it is not reached
  /// within `maxDistance` or only slid along.
  static bool TimeOfImpact(const b2Shape* moving, int movingChild, const b2Transform& xfA, const b2Shape* other,
                           int otherChild, const b2Transform& xfB, b2Vec2 dir, float maxDistance, CastHit& hit);

  Scene& scene;
  b2World world;
  b2Body* ground = nullptr;  // anchor for joints without a connected body
  uint32_t matrix[32];
  bool matrixDirty = false;
  bool collidersDirty = false;
  bool jointsDirty = false;
  bool stepping = false;
  bool delivering = false;
  uint32_t nextId = 1;
  uint32_t membership = 0;  // grows whenever a body or collider comes, goes or is built anew
  // Grows whenever a collider, a static pose, a layer or the matrix changes: kinematic bodies that did
  // not move keep last step's query results only while it stays the same.
  uint32_t structureVersion = 1;
  uint32_t queriedStructure = 0;
  uint64_t stepsTaken = 0;  // FixedStep calls that stepped the engine

  std::vector<Rigidbody*> bodies;  // enabled ones, registration order
  std::vector<Rigidbody*> known;   // every body with an engine object here, enabled or not
  std::vector<Collider*> colliders;
  std::vector<DistanceJoint*> joints;
  std::vector<ContactPair> prev, cur, gathered;
  struct SortKey {
    uint64_t key;
    uint32_t index;
  };
  std::vector<SortKey> order;
  // The pairs' keys in the order they were collected at the last sort, and the order that sort gave:
  // the engine lists its contacts in the same order step after step, so the sort is mostly known.
  std::vector<uint64_t> sortedKeys;
  std::vector<SortKey> sortedOrder;
  std::vector<PendingExit> pending;
  struct Began {
    const b2Fixture* a;
    const b2Fixture* b;
    Vec2 relativeVelocity;  // b minus a
  };
  std::vector<Began> began;
  std::vector<b2Fixture*> candidates;  // scratch for queries
  bool synced = false;        // Sync has run once: `syncedEdits` means something
  uint32_t syncedEdits = 0;  // `poseEdits` when the last sync began
  uint32_t syncedHierarchy = ~0u;  // `hierarchyEdits` at the last check of the colliders' bodies
  std::vector<b2Body*> reshaped;  // bodies whose fixtures took new shapes during this sync
  std::vector<Collider*> movedShapes;  // colliders the game placed anew during this sync (see Moved)
  std::vector<b2Fixture*> oldFixtures;  // RebuildKeepingEdges's: those not kept yet
  std::vector<Vec2> oldEnds;            // and the local ends they were made from
  Collision report;  // what DeliverPair hands to OnCollision* handlers
  static constexpr int kMaxCastHits = 64;
  CastHit castHits[kMaxCastHits];  // Rigidbody::Cast's, nearest first
  std::vector<CastCandidate> castOrder;

  // ---- The shapes of colliders without a body, by where they begin along x ----
  // Casts that only ask whether anything is hit look here and through the bodies' shapes instead of the
  // engine's tree: the order they meet shapes in makes no difference to them.
  struct StaticShape {
    b2AABB box;
    b2Fixture* fixture;
    int child;
  };
  std::vector<StaticShape> staticShapes;  // by box.lowerBound.x
  std::vector<float> staticReach;         // the largest upperBound.x of the shapes up to each
  uint32_t staticEdits = 0;               // grows whenever such a shape is made, moved, reshaped or goes
  uint32_t indexedAt = 0;                 // staticEdits when the list was made
  bool indexed = false;
  void IndexStatic();
  // The shapes of the enabled bodies, listed again only when bodies or colliders come, go or are rebuilt.
  struct BodyShape {
    b2Fixture* fixture;
    int child;
  };
  std::vector<BodyShape> bodyShapes;
  uint32_t listedAt = 0;  // membership when bodyShapes was listed
  bool listed = false;
  void ListBodyShapes();
  /// Calls `test(fixture, child)` for every enabled shape whose box meets `box` (and maybe a few more)
  /// until one answers true; whether one did.
  template <class Test>
  bool AnyShapeIn(const b2AABB& box, Test&& test);  // scratch for circle casts: candidates by where the path enters
};

template <class Test>
bool PhysicsWorldImpl::AnyShapeIn(const b2AABB& box, Test&& test) {
  IndexStatic();
  // The shapes that begin at or left of the box's right side, back to where none reaches its left side.
  size_t end = std::upper_bound(staticShapes.begin(), staticShapes.end(), box.upperBound.x,
                                [](float x, const StaticShape& s) { return x < s.box.lowerBound.x; }) -
               staticShapes.begin();
  for (size_t i = end; i-- > 0 && staticReach[i] >= box.lowerBound.x;) {
    const StaticShape& s = staticShapes[i];
    if (b2TestOverlap(s.box, box) && test(s.fixture, s.child)) return true;
  }
  ListBodyShapes();
  for (const BodyShape& s : bodyShapes)
    if (b2TestOverlap(s.fixture->GetAABB(s.child), box) && test(s.fixture, s.child)) return true;
  return false;
}

}  // namespace hm
