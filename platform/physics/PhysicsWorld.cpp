#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <new>
#include <cassert>
#include <cfloat>
#include <cmath>

#include <box2d/b2_timer.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/DistanceJoint.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace hm {
namespace {

PhysicsWorld* g_world = nullptr;
const Scene* g_worldScene = nullptr;

b2Vec2 Rotate(b2Vec2 v, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

/// Maps a collider's local shapes onto its body: local point -> body frame (through the transforms from
/// the collider up to the body's object, with their scale).
class FixtureBuilder final : public ShapeSink {
 public:
  FixtureBuilder(Collider& c, b2Body& body, std::vector<b2Fixture*>& out, uintptr_t user)
      : c_(c), body_(body), out_(out), user_(user) {
    const float bodyAngle = body.GetTransform().q.GetAngle();
    // Into the body's frame: the same turn for every point of the collider (a staircase has hundreds).
    unturnCos_ = std::cos(-bodyAngle);
    unturnSin_ = std::sin(-bodyAngle);
    const Rigidbody* rb = RigidbodyOf(&body);
    bodyT_ = rb ? &rb->transform() : &c.transform();
    Vec3 s = c.transform().lossyScale();
    scale_ = std::max(std::fabs(s.x), std::fabs(s.y));
  }
  void Box(Vec2 center, Vec2 size, float degrees) override {
    Vec2 h = size * 0.5f;
    float r = degrees * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
    Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    for (Vec2& p : corners) p = center + Vec2{p.x * cs - p.y * sn, p.x * sn + p.y * cs};
    b2Vec2 v[4];
    for (int i = 0; i < 4; ++i) v[i] = ToBody(corners[i]);
    if (Degenerate(v, 4)) return;
    b2PolygonShape shape;
    if (DistinctCorners(v, 4) < 4)
      shape.Set(v, 4);  // two corners as one: the engine makes a triangle of it
    else
      PhysicsWorldImpl::SetQuad(shape, v);
    Add(shape);
  }
  void Circle(Vec2 center, float radius) override {
    b2CircleShape shape;
    shape.m_p = ToBody(center);
    shape.m_radius = radius * scale_;
    if (shape.m_radius > 0) Add(shape);
  }
  void Polygon(std::span<const Vec2> points) override {
    b2Vec2 v[b2_maxPolygonVertices];
    int n = 0;
    for (size_t i = 0; i < points.size() && n < b2_maxPolygonVertices; ++i) v[n++] = ToBody(points[i]);
    if (n < 3 || Degenerate(v, n)) return;  // Box2D asserts on these
    b2PolygonShape shape;
    shape.Set(v, n);
    Add(shape);
  }
  void Edge(Vec2 a, Vec2 b) override {
    if (oldEnds_ && KeepSame(a, b)) return;
    b2EdgeShape shape;
    shape.SetTwoSided(ToBody(a), ToBody(b));
    const size_t before = out_.size();
    Add(shape);
    if (ends_ && out_.size() == before + 1) {
      ends_->push_back(a);
      ends_->push_back(b);
    }
  }

 private:
  /// The corners left once Box2D welds those closer than half its linear slop.
  static int DistinctCorners(const b2Vec2* v, int n) {
    constexpr float kWeld = 0.5f * b2_linearSlop;
    int distinct = 0;
    for (int i = 0; i < n; ++i) {
      bool unique = true;
      for (int j = 0; j < i && unique; ++j) unique = b2DistanceSquared(v[i], v[j]) >= kWeld * kWeld;
      distinct += unique;
    }
    return distinct;
  }
  static bool Degenerate(const b2Vec2* v, int n) {
    // Box2D asserts when fewer than three corners are left after welding (a box scaled down to a sliver,
    // a spring drawn in to nothing).
    if (DistinctCorners(v, n) < 3) return true;
    float area2 = 0;
    for (int i = 0; i < n; ++i) area2 += b2Cross(v[i], v[(i + 1) % n]);
    return std::fabs(area2) < 1e-6f;
  }
  b2Vec2 ToBody(Vec2 local) const {
    // Up the hierarchy to the body's object, then only that object's rotation and scale: the shape never
    // passes through world coordinates, whose float spacing far from the origin would bend it.
    const Transform* bodyT = bodyT_;
    Vec3 p{local.x, local.y, 0};
    for (const Transform* t = &c_.transform(); t && t != bodyT; t = t->parent())
      p = t->localPosition() + RotateDegrees(Scale(t->localScale(), p), t->localRotation());
    for (const Transform* t = bodyT; t; t = t->parent()) p = RotateDegrees(Scale(t->localScale(), p), t->localRotation());
    return {p.x * unturnCos_ - p.y * unturnSin_, p.x * unturnSin_ + p.y * unturnCos_};
  }
  static Vec3 RotateDegrees(Vec3 v, float degrees) {
    if (degrees == 0) return v;
    const b2Vec2 r = Rotate(b2Vec2{v.x, v.y}, degrees * Mathf::Deg2Rad);
    return {r.x, r.y, v.z};
  }
  template <class Shape>
  void Add(const Shape& shape) {
    if constexpr (std::is_same_v<Shape, b2EdgeShape>)
      if (old_ && KeepOld(shape)) return;
    if (reshape_) {
      // Into the collider's existing fixtures, in the order they were made: the same count and types, or
      // the caller rebuilds them.
      if (next_ >= out_.size() || out_[next_]->GetType() != shape.GetType()) {
        failed_ = true;
        return;
      }
      *static_cast<Shape*>(out_[next_++]->GetShape()) = shape;
      return;
    }
    b2FixtureDef def;
    def.shape = &shape;
    def.density = c_.density;
    def.friction = c_.friction;
    def.restitution = c_.bounciness;
    def.isSensor = c_.isTrigger();
    def.userData.pointer = user_;
    out_.push_back(body_.CreateFixture(&def));
    if constexpr (!std::is_same_v<Shape, b2EdgeShape>) ends_ = nullptr;  // not all segments: none recorded
  }
  Collider& c_;
  b2Body& body_;
  std::vector<b2Fixture*>& out_;
  uintptr_t user_;
  float unturnCos_, unturnSin_;
  float scale_;
  const Transform* bodyT_;
  bool KeepOld(const b2EdgeShape& shape) {
    // The old ones come in the order they were made, and a polyline that grew at one end and lost points at
    // the other meets them in that order: look after the last one kept first.
    const size_t n = old_->size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (hint_ + k) % n;
      b2Fixture* f = (*old_)[i];
      if (!f || f->GetType() != b2Shape::e_edge) continue;
      const auto* e = static_cast<const b2EdgeShape*>(f->GetShape());
      if (e->m_vertex1 == shape.m_vertex1 && e->m_vertex2 == shape.m_vertex2 && e->m_oneSided == shape.m_oneSided &&
          f->GetFriction() == c_.friction && f->GetRestitution() == c_.bounciness && f->GetDensity() == c_.density &&
          f->IsSensor() == c_.isTrigger()) {
        out_.push_back(f);
        (*old_)[i] = nullptr;
        hint_ = i + 1;
        return true;
      }
    }
    return false;
  }

  /// The old segment KeepOld would try first, taken when it was made from the same two local points in
  /// the same frame: KeepOld would find its corners equal and take it.
  bool KeepSame(Vec2 a, Vec2 b) {
    const size_t n = old_->size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (hint_ + k) % n;
      b2Fixture* f = (*old_)[i];
      if (!f || f->GetType() != b2Shape::e_edge) continue;
      const Vec2* ends = &(*oldEnds_)[2 * i];
      if (!(ends[0] == a && ends[1] == b) || static_cast<const b2EdgeShape*>(f->GetShape())->m_oneSided ||
          f->GetFriction() != c_.friction || f->GetRestitution() != c_.bounciness || f->GetDensity() != c_.density ||
          f->IsSensor() != c_.isTrigger())
        return false;
      out_.push_back(f);
      (*old_)[i] = nullptr;
      hint_ = i + 1;
      if (ends_) {
        ends_->push_back(a);
        ends_->push_back(b);
      }
      return true;
    }
    return false;
  }

  std::vector<Vec2>* ends_ = nullptr;
  const std::vector<Vec2>* oldEnds_ = nullptr;
  bool reshape_ = false;
  bool failed_ = false;
  size_t next_ = 0;
  std::vector<b2Fixture*>* old_ = nullptr;
  size_t hint_ = 0;

 public:
  /// Keeps those of `old` whose edge comes again, unchanged, and takes them out of it; makes the rest.
  void KeepEdgesOf(std::vector<b2Fixture*>& old) { old_ = &old; }
  /// The local ends `old`'s segments were made from, two each, in the frame the shapes are made in now.
  void KnowingEnds(const std::vector<Vec2>& oldEnds) { oldEnds_ = &oldEnds; }
  /// Records into `ends` the local ends of every segment made or kept; cleared when a shape is not one.
  void RecordEnds(std::vector<Vec2>& ends) {
    ends.clear();
    ends_ = &ends;
  }
  bool recordedEnds() const { return ends_ != nullptr; }
  /// Writes the shapes over the existing fixtures' instead of creating fixtures.
  void Reshape() { reshape_ = true; }
  /// After a reshape: every fixture was written and nothing was left over.
  bool Reshaped() const { return !failed_ && next_ == out_.size(); }
};

Rigidbody* FindBodyFor(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The impl

void PhysicsWorldImpl::SetQuad(b2PolygonShape& shape, const b2Vec2* corners) {
  b2Vec2 q[4];
  const float area2 = b2Cross(corners[1] - corners[0], corners[2] - corners[0]) +
                      b2Cross(corners[2] - corners[0], corners[3] - corners[0]);
  for (int i = 0; i < 4; ++i) q[i] = corners[area2 > 0 ? i : 3 - i];  // a mirrored box winds the other way
  int i0 = 0;
  for (int i = 1; i < 4; ++i)
    if (q[i].x > q[i0].x || (q[i].x == q[i0].x && q[i].y < q[i0].y)) i0 = i;
  shape.m_count = 4;
  for (int i = 0; i < 4; ++i) shape.m_vertices[i] = q[(i0 + i) % 4];
  for (int i = 0; i < 4; ++i) {
    shape.m_normals[i] = b2Cross(shape.m_vertices[(i + 1) % 4] - shape.m_vertices[i], 1.0f);
    shape.m_normals[i].Normalize();
  }
  // The area-weighted centre of the fan of triangles from the first corner, worked out as the engine does.
  const b2Vec2 s = shape.m_vertices[0];
  const float inv3 = 1.0f / 3.0f;
  b2Vec2 c(0, 0);
  float area = 0;
  for (int i = 0; i < 4; ++i) {
    const b2Vec2 p1 = s - s, p2 = shape.m_vertices[i] - s, p3 = (i + 1 < 4 ? shape.m_vertices[i + 1] : s) - s;
    const float triangleArea = 0.5f * b2Cross(p2 - p1, p3 - p1);
    area += triangleArea;
    c += triangleArea * inv3 * (p1 + p2 + p3);
  }
  shape.m_centroid = (1.0f / area) * c + s;
}

PhysicsWorldImpl::PhysicsWorldImpl(Scene& s, Vec2 gravity) : scene(s), world(ToB2(gravity)) {
  std::fill(std::begin(matrix), std::end(matrix), ~0u);
  world.SetContactFilter(this);
  world.SetContactListener(this);
  b2BodyDef def;
  ground = world.CreateBody(&def);
  bodies.reserve(256);
  colliders.reserve(512);
  prev.reserve(128);
  oldFixtures.reserve(256);  // as many as the staircase reserves
  oldEnds.reserve(512);
  cur.reserve(128);
  gathered.reserve(128);
  order.reserve(128);
  sortedKeys.reserve(128);
  sortedOrder.reserve(128);
  pending.reserve(32);
  began.reserve(64);
  // A cast down from high above meets every shape below it: room for all of them, so no cast allocates
  // (the fall probe, which used to grow these early in a run, no longer uses them).
  candidates.reserve(512);
  castOrder.reserve(512);
  reshaped.reserve(16);
  movedShapes.reserve(16);
  staticShapes.reserve(512);  // a staircase's segments and the rest
  bodyShapes.reserve(512);  // every obstacle's parts at the densest
  staticReach.reserve(512);
}

bool PhysicsWorldImpl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  const Collider* a = ColliderOf(fa);
  const Collider* b = ColliderOf(fb);
  if (!a || !b) return true;
  return LayersCollide(a->layer(), b->layer());
}

void PhysicsWorldImpl::BeginContact(b2Contact* contact) {
  // Only velocities are read here: the report itself waits for the end of the step.
  const b2Fixture* fa = contact->GetFixtureA();
  const b2Fixture* fb = contact->GetFixtureB();
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  b2Vec2 at = contact->GetManifold()->pointCount > 0 ? wm.points[0] : fa->GetBody()->GetWorldCenter();
  b2Vec2 rel = fb->GetBody()->GetLinearVelocityFromWorldPoint(at) - fa->GetBody()->GetLinearVelocityFromWorldPoint(at);
  began.push_back({fa, fb, FromB2(rel)});
}

bool PhysicsWorldImpl::Passes(const Collider& c, const ContactFilter& f) const {
  if (c.isTrigger() && !f.useTriggers) return false;
  if (f.useLayerMask && !((f.layerMask >> (c.layer() & 31)) & 1u)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Keeping the engine in step with the scene

void PhysicsWorldImpl::CreateBody(Rigidbody& rb) {
  ++membership;
  b2BodyDef def;
  Transform& t = rb.transform();
  Vec3 p = t.position();
  def.position = {p.x, p.y};
  def.angle = t.rotation() * Mathf::Deg2Rad;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body_ = world.CreateBody(&def);
  known.push_back(&rb);
  rb.poseVersion_ = t.version();
  rb.Apply();
  AdoptColliders(rb);
}

void PhysicsWorldImpl::AdoptColliders(Rigidbody& rb) {
  // Colliders already built on their own static bodies move onto this one.
  for (Collider* c : colliders)
    if (!c->attached_ && FindBodyFor(c->gameObject()) == &rb) {
      c->dirty_ = true;
      collidersDirty = true;
    }
}

void PhysicsWorldImpl::DestroyFixtures(Collider& c) {
  ++membership;
  if (c.ownStatic_) ++staticEdits;
  Restructured(c);
  if (c.body_) {
    for (b2Fixture* f : c.fixtures_) c.body_->DestroyFixture(f);
    if (c.attached_ && c.attached_->body_ == c.body_) c.attached_->Apply();  // mass changed
  }
  c.fixtures_.clear();
  c.shapeEnds_.clear();
  c.body_ = nullptr;
  c.attached_ = nullptr;
}

bool PhysicsWorldImpl::RebuildKeepingEdges(Collider& c) {
  // A static polyline (the staircase) gains segments at one end and loses them at the other at every
  // batch of stairs. Keeping the segments that stay keeps their broad-phase boxes and the contacts on
  // them; building them all afresh was a tenth of the frame.
  if (!c.ownStatic_ || c.body_ != c.ownStatic_ || c.attached_ || c.fixtures_.empty() || FindBodyFor(c.gameObject()))
    return false;
  Restructured(c);  // where it was
  c.dirty_ = false;
  Transform& t = c.transform();
  const Vec3 p = t.position();
  const float angle = t.rotation() * Mathf::Deg2Rad;
  // Setting a body's pose moves every fixture's box: only when it did move.
  if (!(c.ownStatic_->GetPosition() == b2Vec2(p.x, p.y)) || c.ownStatic_->GetAngle() != angle)
    c.ownStatic_->SetTransform({p.x, p.y}, angle);
  oldFixtures.assign(c.fixtures_.begin(), c.fixtures_.end());  // both keep their room
  c.fixtures_.clear();
  FixtureBuilder builder(c, *c.ownStatic_, c.fixtures_, reinterpret_cast<uintptr_t>(&c));
  builder.KeepEdgesOf(oldFixtures);
  const bool sameFrame = c.shapeEndsVersion_ == t.version() && c.shapeEndsHierarchy_ == hierarchyEdits;
  if (sameFrame && c.shapeEnds_.size() == 2 * oldFixtures.size()) {
    oldEnds.assign(c.shapeEnds_.begin(), c.shapeEnds_.end());
    builder.KnowingEnds(oldEnds);
  }
  builder.RecordEnds(c.shapeEnds_);
  c.BuildShapes(builder);
  if (!builder.recordedEnds()) c.shapeEnds_.clear();
  c.shapeEndsVersion_ = t.version();
  c.shapeEndsHierarchy_ = hierarchyEdits;
  for (b2Fixture* f : oldFixtures)
    if (f) c.ownStatic_->DestroyFixture(f);
  oldFixtures.clear();
  const unsigned layer = c.gameObject().layerVersion();
  if (layer != c.layerVersion_)
    for (b2Fixture* f : c.fixtures_) f->Refilter();
  c.poseVersion_ = t.version();
  c.layerVersion_ = layer;
  c.relScale_ = t.lossyScale();
  Restructured(c);
  return true;
}

void PhysicsWorldImpl::BuildCollider(Collider& c) {
  ++membership;
  if (c.ownStatic_) ++staticEdits;
  if (RebuildKeepingEdges(c)) return;
  DestroyFixtures(c);  // counts as a change of structure
  c.dirty_ = false;
  Rigidbody* rb = FindBodyFor(c.gameObject());
  if (rb && !rb->body_) CreateBody(*rb);
  Transform& t = c.transform();
  b2Body* body = nullptr;
  if (rb) {
    body = rb->body_;
    if (c.ownStatic_) {
      world.DestroyBody(c.ownStatic_);
      c.ownStatic_ = nullptr;
    }
  } else {
    Vec3 p = t.position();
    if (!c.ownStatic_) {
      b2BodyDef def;
      def.position = {p.x, p.y};
      def.angle = t.rotation() * Mathf::Deg2Rad;
      c.ownStatic_ = world.CreateBody(&def);
    } else {
      c.ownStatic_->SetTransform({p.x, p.y}, t.rotation() * Mathf::Deg2Rad);
    }
    body = c.ownStatic_;
  }
  c.body_ = body;
  c.attached_ = rb;
  FixtureBuilder builder(c, *body, c.fixtures_, reinterpret_cast<uintptr_t>(&c));
  builder.RecordEnds(c.shapeEnds_);
  c.BuildShapes(builder);
  if (!builder.recordedEnds()) c.shapeEnds_.clear();
  c.shapeEndsVersion_ = t.version();
  c.shapeEndsHierarchy_ = hierarchyEdits;
  if (rb) rb->Apply();
  c.poseVersion_ = t.version();
  c.layerVersion_ = c.gameObject().layerVersion();
  if (rb && &rb->gameObject() != &c.gameObject()) {
    const Transform& bt = rb->transform();
    c.relPos_ = bt.InverseTransformPoint(t.position());
    c.relRot_ = t.rotation() - bt.rotation();
  }
  c.relScale_ = t.lossyScale();
  Restructured(c);
  if (c.ownStatic_) ++staticEdits;
}

b2AABB PhysicsWorldImpl::RegionOf(const Collider& c) {
  b2AABB region;
  region.lowerBound = b2Vec2(FLT_MAX, FLT_MAX);
  region.upperBound = b2Vec2(-FLT_MAX, -FLT_MAX);
  if (!c.body_ || !c.body_->IsEnabled()) return region;  // a switched-off body's fixtures have no boxes
  for (b2Fixture* f : c.fixtures_)
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) region.Combine(f->GetAABB(child));
  return region;
}

void PhysicsWorldImpl::Restructured(const b2AABB& region) {
  if (region.lowerBound.x > region.upperBound.x) return;  // no shapes
  for (Rigidbody* rb : bodies) {
    if (rb->type_ != BodyType::Kinematic || !rb->body_ || !rb->body_->IsEnabled() || !rb->queryValid_) continue;
    for (b2Fixture* f = rb->body_->GetFixtureList(); f && rb->queryValid_; f = f->GetNext())
      for (int child = 0; child < f->GetShape()->GetChildCount(); ++child)
        if (b2TestOverlap(f->GetAABB(child), region)) {
          rb->queryValid_ = false;
          break;
        }
  }
}

void PhysicsWorldImpl::Restructured(const Collider& c) {
  // Dynamic bodies' pairs are the engine's own, found afresh every step.
  if (c.body_ && c.body_->GetType() == b2_dynamicBody) return;
  Restructured(RegionOf(c));
}

bool PhysicsWorldImpl::ReshapeCollider(Collider& c) {
  // A collider that stretches or slides on its body every frame (a spring, a punching glove, a swelling
  // drop) keeps its fixtures: destroying and creating them would drop their contacts and make every
  // kinematic body query the world afresh. (One whose body changed is dirty, and rebuilt before this.)
  if (!c.body_ || c.fixtures_.empty() || c.dirty_) return false;
  if (c.ownStatic_) ++staticEdits;
  Rigidbody* rb = c.attached_;
  if (rb && rb->body_ != c.body_) return false;
  Transform& t = c.transform();
  if (c.ownStatic_) {
    Vec3 p = t.position();
    c.ownStatic_->SetTransform({p.x, p.y}, t.rotation() * Mathf::Deg2Rad);
  }
  c.shapeEnds_.clear();  // the shapes are written over
  FixtureBuilder builder(c, *c.body_, c.fixtures_, reinterpret_cast<uintptr_t>(&c));
  builder.Reshape();
  c.BuildShapes(builder);
  if (!builder.Reshaped()) return false;
  // The fixtures' boxes in the broad phase follow their new shapes at the end of the sync, once a body.
  if (std::find(reshaped.begin(), reshaped.end(), c.body_) == reshaped.end()) reshaped.push_back(c.body_);
  if (rb) {
    if (c.body_->GetType() == b2_dynamicBody) {
      c.body_->ResetMassData();
      rb->Apply();
    }
    rb->queryValid_ = false;  // its own pairs are found again; nobody else's changed
    const Transform& bt = rb->transform();
    c.relPos_ = bt.InverseTransformPoint(t.position());
    c.relRot_ = t.rotation() - bt.rotation();
  } else {
    Restructured(c);  // where it was; where it is now once its boxes follow, at the end of the sync
  }
  c.relScale_ = t.lossyScale();
  return true;
}

void PhysicsWorldImpl::SyncColliderPose(Collider& c) {
  Transform& t = c.transform();
  uint32_t v = t.version();
  if (v == c.poseVersion_) return;
  c.poseVersion_ = v;
  if (!(t.lossyScale() == c.relScale_)) {
    if (!ReshapeCollider(c)) BuildCollider(c);
    Moved(c);
    return;
  }
  if (c.ownStatic_) {
    ++staticEdits;
    Vec3 p = t.position();
    Restructured(c);  // kinematic bodies where it was, and below where it is now
    c.ownStatic_->SetTransform({p.x, p.y}, t.rotation() * Mathf::Deg2Rad);
    Restructured(c);
    Moved(c);
  } else if (c.attached_ && &c.attached_->gameObject() != &c.gameObject()) {
    // A collider on a child of the body: rebuild only when it moved relative to the body.
    const Transform& bt = c.attached_->transform();
    Vec3 rel = bt.InverseTransformPoint(t.position());
    if (Distance(rel, c.relPos_) > 1e-6f || std::fabs(t.rotation() - bt.rotation() - c.relRot_) > 1e-4f) {
      if (!ReshapeCollider(c)) BuildCollider(c);
      Moved(c);
    }
  }
}

void PhysicsWorldImpl::Moved(Collider& c) {
  // Only a shape the game places: a dynamic body's own motion wakes what it meets.
  if (c.body_ && c.body_->GetType() != b2_dynamicBody &&
      std::find(movedShapes.begin(), movedShapes.end(), &c) == movedShapes.end())
    movedShapes.push_back(&c);
}

void PhysicsWorldImpl::WakeUnder(const Collider& c) {
  // A shape set to a new place or size has no motion the engine could see, and the engine updates no
  // contact between two sleeping bodies: a glove punching at a box at rest would reach it unseen, and the
  // box would never be hit (or wake deep inside it, to be thrown out through whatever lay beyond). What
  // sleeps where the shape now is wakes before the step, so the step meets it at the first touch.
  struct Waker final : b2QueryCallback {
    PhysicsWorldImpl* w;
    b2Fixture* moved;
    b2AABB box;
    bool ReportFixture(b2Fixture* g) override {
      b2Body* b = g->GetBody();
      if (b->GetType() != b2_dynamicBody || b->IsAwake() || !w->ShouldCollide(moved, g)) return true;
      for (int child = 0; child < g->GetShape()->GetChildCount(); ++child)
        if (b2TestOverlap(box, g->GetAABB(child))) {
          b->SetAwake(true);
          break;
        }
      return true;
    }
  } waker;
  waker.w = this;
  if (!c.body_ || !c.body_->IsEnabled()) return;
  const b2Vec2 margin(b2_linearSlop, b2_linearSlop);
  for (b2Fixture* f : c.fixtures_)
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      f->GetShape()->ComputeAABB(&waker.box, c.body_->GetTransform(), child);
      waker.box.lowerBound -= margin;
      waker.box.upperBound += margin;
      waker.moved = f;
      world.QueryAABB(&waker, waker.box);
    }
}

void PhysicsWorldImpl::RefilterAll() {
  ++structureVersion;
  for (Collider* c : colliders)
    for (b2Fixture* f : c->fixtures_) f->Refilter();
}

void PhysicsWorld::RebuildNextFrame() {
  impl_->rebuildPending = true;
  impl_->rebuildAfterFrame = scene_.clock().frameCount;
}

void PhysicsWorldImpl::Rebuild() {
  rebuildPending = false;
  ++membership;
  ++staticEdits;
  struct Kept {
    Rigidbody* rb;
    b2Transform xf;
    b2Vec2 v;
    float w;
    bool awake;
  };
  std::vector<Kept> kept;
  kept.reserve(known.size());
  for (Rigidbody* rb : known)
    if (rb->body_)
      kept.push_back({rb, rb->body_->GetTransform(), rb->body_->GetLinearVelocity(), rb->body_->GetAngularVelocity(),
                      rb->body_->IsAwake()});
  // The old world takes every engine object with it: nothing may point into it afterwards.
  for (DistanceJoint* j : joints) j->joint_ = nullptr;
  for (Collider* c : colliders) {
    c->fixtures_.clear();
    c->shapeEnds_.clear();
    c->body_ = nullptr;
    c->attached_ = nullptr;
    c->ownStatic_ = nullptr;
    c->dirty_ = true;
  }
  for (Rigidbody* rb : known) {
    rb->body_ = nullptr;
    rb->queryValid_ = false;
  }
  known.clear();
  const b2Vec2 g = world.GetGravity();
  world.~b2World();
  new (&world) b2World(g);
  world.SetContactFilter(this);
  world.SetContactListener(this);
  b2BodyDef def;
  ground = world.CreateBody(&def);
  for (const Kept& k : kept) {
    CreateBody(*k.rb);
    b2Body* b = k.rb->body_;
    b->SetTransform(k.xf.p, k.xf.q.GetAngle());
    if (b->GetType() != b2_staticBody) {
      b->SetLinearVelocity(k.v);
      b->SetAngularVelocity(k.w);
    }
    b->SetAwake(k.awake);
    b->SetEnabled(std::find(bodies.begin(), bodies.end(), k.rb) != bodies.end());
  }
  collidersDirty = true;
  jointsDirty = true;
  ++structureVersion;
  synced = false;
}

void PhysicsWorldImpl::Sync() {
  if (rebuildPending && !stepping && scene.clock().frameCount > rebuildAfterFrame) Rebuild();
  // Casts sync before they look, several times a frame: with no pose, layer or structure changed since
  // the last sync there is nothing to carry over.
  const uint32_t edits = poseEdits;
  if (synced && edits == syncedEdits && !collidersDirty && !matrixDirty && !jointsDirty) return;
  for (Rigidbody* rb : bodies) {
    if (!rb->body_) CreateBody(*rb);
    if (rb->watch_.MaybeChanged() && rb->watch_.Changed(rb->transform())) rb->PullTransform();
  }
  if (hierarchyEdits != syncedHierarchy) {
    // Something changed parents: a collider moved off its body (or onto one) is built again on the right one.
    syncedHierarchy = hierarchyEdits;
    for (Collider* c : colliders)
      if (!c->dirty_ && c->body_ && FindBodyFor(c->gameObject()) != c->attached_) {
        c->dirty_ = true;
        collidersDirty = true;
      }
  }
  if (collidersDirty) {
    collidersDirty = false;
    for (size_t i = 0; i < colliders.size(); ++i)
      if (colliders[i]->dirty_) BuildCollider(*colliders[i]);
  }
  for (Collider* c : colliders) {
    // Nothing in its hierarchy moved or changed layer.
    if (!c->watch_.MaybeChanged() || !c->watch_.Changed(c->transform())) continue;
    SyncColliderPose(*c);
    unsigned lv = c->gameObject().layerVersion();
    if (lv != c->layerVersion_) {
      c->layerVersion_ = lv;
      for (b2Fixture* f : c->fixtures_) f->Refilter();
      Restructured(*c);
    }
  }
  for (b2Body* body : reshaped) {
    if (!RigidbodyOf(body)) ++staticEdits;  // a collider's own body
    body->SetTransform(body->GetPosition(), body->GetAngle());
    // A static body is one collider's own: kinematic bodies below where that collider is now look again.
    if (body->GetType() == b2_staticBody && body->GetFixtureList())
      if (const Collider* c = ColliderOf(body->GetFixtureList())) Restructured(*c);
  }
  reshaped.clear();
  for (const Collider* c : movedShapes) WakeUnder(*c);
  movedShapes.clear();
  if (matrixDirty) {
    matrixDirty = false;
    RefilterAll();
  }
  if (jointsDirty) {
    jointsDirty = false;
    for (DistanceJoint* j : joints)
      if (!j->joint_) CreateJoint(*j);
  }
  synced = true;
  syncedEdits = edits;  // anything changed during the sync is looked at again next time
}

void PhysicsWorldImpl::IndexStatic() {
  if (indexed && indexedAt == staticEdits) return;
  indexed = true;
  indexedAt = staticEdits;
  staticShapes.clear();
  for (const Collider* c : colliders) {
    const b2Body* body = c->ownStatic_;
    if (!body || c->body_ != body || !body->IsEnabled()) continue;
    for (b2Fixture* f : c->fixtures_)
      for (int child = 0; child < f->GetShape()->GetChildCount(); ++child)
        staticShapes.push_back({f->GetAABB(child), f, child});
  }
  // Nearly in order already (a staircase's segments run left to right): an insertion sort is quickest.
  for (size_t i = 1; i < staticShapes.size(); ++i) {
    const StaticShape s = staticShapes[i];
    size_t j = i;
    for (; j > 0 && staticShapes[j - 1].box.lowerBound.x > s.box.lowerBound.x; --j)
      staticShapes[j] = staticShapes[j - 1];
    staticShapes[j] = s;
  }
  staticReach.resize(staticShapes.size());
  float reach = -FLT_MAX;
  for (size_t i = 0; i < staticShapes.size(); ++i)
    staticReach[i] = reach = std::max(reach, staticShapes[i].box.upperBound.x);
}

void PhysicsWorldImpl::ListBodyShapes() {
  if (listed && listedAt == membership) return;
  listed = true;
  listedAt = membership;
  bodyShapes.clear();
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    if (!RigidbodyOf(b) || !b->IsEnabled()) continue;  // a collider's own body is in the other list
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) bodyShapes.push_back({f, child});
  }
}

void PhysicsWorldImpl::PosedItself(Rigidbody& rb) {
  // The casts of a body moved by casting (the box casts, moves, casts again) would otherwise each walk
  // every body and collider to find the one move it made itself.
  if (MovesAlone(rb)) syncedEdits = poseEdits;
}

bool PhysicsWorldImpl::MovesAlone(Rigidbody& rb) {
  if (rb.aloneHierarchy_ == hierarchyEdits && rb.aloneMembership_ == membership) return rb.alone_;
  rb.aloneHierarchy_ = hierarchyEdits;
  rb.aloneMembership_ = membership;
  const Transform* top = &rb.transform();
  auto below = [top](const Transform* t) {
    for (; t; t = t->parent())
      if (t == top) return true;
    return false;
  };
  // A body below it would follow the move at the next sync, and a collider on a child is checked against
  // the body (and rebuilt when it seems to have slid, by rounding): only a sync may do either.
  bool alone = std::find(bodies.begin(), bodies.end(), &rb) != bodies.end() && rb.body_;
  for (size_t i = 0; i < bodies.size() && alone; ++i)
    alone = bodies[i] == &rb || !below(&bodies[i]->transform());
  for (size_t i = 0; i < colliders.size() && alone; ++i) {
    const Collider& c = *colliders[i];
    alone = !below(&c.transform()) ||
            (&c.gameObject() == &rb.gameObject() && c.attached_ == &rb && c.body_ == rb.body_ && !c.ownStatic_);
  }
  rb.alone_ = alone;
  return alone;
}

void PhysicsWorldImpl::CreateJoint(DistanceJoint& j) {
  Rigidbody* self = j.gameObject().GetComponent<Rigidbody>();
  if (!self || !self->body_) {
    jointsDirty = true;  // the body is not there yet: try again at the next sync
    return;
  }
  Rigidbody* other = j.connectedBody.get();
  if (other && !other->body_) {
    jointsDirty = true;
    return;
  }
  b2DistanceJointDef def;
  def.bodyA = self->body_;
  def.bodyB = other ? other->body_ : ground;
  def.localAnchorA = ToB2(j.anchor);
  def.localAnchorB = ToB2(j.connectedAnchor);  // the ground body sits at the origin: a world point
  def.collideConnected = j.enableCollision;
  b2Vec2 pa = def.bodyA->GetWorldPoint(def.localAnchorA);
  b2Vec2 pb = def.bodyB->GetWorldPoint(def.localAnchorB);
  float current = std::max((pb - pa).Length(), b2_linearSlop);
  if (j.autoConfigureDistance && !j.distanceSet_) j.distance_ = current;
  def.length = std::max(j.distance_, b2_linearSlop);
  def.minLength = def.length;
  def.maxLength = def.length;
  def.stiffness = 0;
  def.damping = 0;
  j.joint_ = world.CreateJoint(&def);
}

// ---------------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene, Vec2 gravity)
    : scene_(scene), impl_(std::make_unique<PhysicsWorldImpl>(scene, gravity)) {
  assert(!g_world && "one physics world at a time");
  g_world = this;
  g_worldScene = &scene;
  scene.AddSystem(this);
}

PhysicsWorld::~PhysicsWorld() {
  scene_.RemoveSystem(this);
  // Components that outlive the world forget it (their engine objects go with it).
  for (Rigidbody* rb : impl_->known) {
    rb->world_ = nullptr;
    rb->body_ = nullptr;
  }
  for (Collider* c : impl_->colliders) {
    c->world_ = nullptr;
    c->body_ = nullptr;
    c->ownStatic_ = nullptr;
    c->attached_ = nullptr;
    c->fixtures_.clear();
    c->shapeEnds_.clear();
    c->registered_ = false;
  }
  for (DistanceJoint* j : impl_->joints) {
    j->world_ = nullptr;
    j->joint_ = nullptr;
  }
  if (g_world == this) {
    g_world = nullptr;
    g_worldScene = nullptr;
  }
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) { return g_worldScene == &scene ? g_world : nullptr; }

Vec2 PhysicsWorld::gravity() const { return FromB2(impl_->world.GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { impl_->world.SetGravity(ToB2(g)); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  assert(a >= 0 && a < 32 && b >= 0 && b < 32);
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  auto set = [&](int x, int y) {
    if (collide)
      impl_->matrix[x] |= 1u << y;
    else
      impl_->matrix[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  impl_->matrixDirty = true;
}

bool PhysicsWorld::SetLayerCollision(std::string_view a, std::string_view b, bool collide) {
  const int la = scene_.layers().NameToLayer(a);
  const int lb = scene_.layers().NameToLayer(b);
  if (la < 0 || lb < 0) return false;
  SetLayerCollision(la, lb, collide);
  return true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const { return impl_->LayersCollide(a, b); }
uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const { return impl_->matrix[layer & 31]; }

bool PhysicsWorld::delivering() const { return impl_->delivering; }
int PhysicsWorld::bodyCount() const { return impl_->world.GetBodyCount(); }

void PhysicsWorld::FixedStep(float dt) {
  PhysicsWorldImpl& w = *impl_;
  assert(!w.stepping && !w.delivering && "the physics world stepped from inside its own step or reports");
  if (w.stepping || w.delivering) return;  // a release build ignores the nested step rather than corrupt it
  w.Sync();
  w.began.clear();
  w.stepping = true;
  w.world.Step(dt, velocityIterations, positionIterations);
  w.stepping = false;
  ++w.stepsTaken;
  // Body motion shows in the transforms. Those are the layer's own edits, already in the engine: when
  // the world was up to date and each body written moves alone, it stays up to date.
  bool keepUpToDate = w.UpToDate();
  for (Rigidbody* rb : w.bodies) {
    b2Body* b = rb->body_;
    if (rb->wakeNewPartners_) {
      rb->wakeNewPartners_ = false;
      if (b) rb->WakeTouching();
    }
    if (!b || b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
    Transform& t = rb->transform();
    const b2Vec2 p = b->GetPosition();
    Vec3 old = t.position();
    float deg = b->GetAngle() * Mathf::Rad2Deg;
    const uint32_t before = t.version();
    if (old.x != p.x || old.y != p.y) t.SetPosition({p.x, p.y, old.z});
    if (t.rotation() != deg) t.SetRotation(deg);
    rb->poseVersion_ = t.version();
    if (keepUpToDate && rb->poseVersion_ != before) keepUpToDate = w.MovesAlone(*rb);
  }
  if (keepUpToDate) w.syncedEdits = poseEdits;
  w.CollectContacts();
  w.Deliver();
  // What the step (and its contact handlers) left is the pose it ends at.
  for (Rigidbody* rb : w.bodies) rb->stepEndVersion_ = rb->transform().version();
}

void PhysicsWorld::BeginFixedStep() {
  PhysicsWorldImpl& w = *impl_;
  for (Rigidbody* rb : w.bodies) {
    if (rb->type_ == BodyType::Static) continue;
    const Transform& t = rb->transform();
    const uint32_t v = t.version();
    if (v != rb->stepStartVersion_ || hierarchyEdits != rb->stepStartHierarchy_) {
      rb->stepStartPosition_ = t.position();
      rb->stepStartRotation_ = t.rotation();
      rb->stepStartVersion_ = v;
      rb->stepStartHierarchy_ = hierarchyEdits;
    }
    rb->stepStartedAt_ = w.stepsTaken + 1;
  }
}

void PhysicsWorld::PlaceDrawnPoses(float f) {
  PhysicsWorldImpl& w = *impl_;
  for (Rigidbody* rb : w.bodies) {
    Transform& t = rb->transform();
    // Only a body whose last step began here and which nothing has moved since that step ended.
    if (rb->stepStartedAt_ == 0 || rb->stepStartedAt_ != w.stepsTaken || rb->stepEndVersion_ != t.version()) {
      t.ClearDrawnPose();
      continue;
    }
    // Not moved at all since the step began: drawn where it is.
    if (rb->stepStartVersion_ == rb->stepEndVersion_ && rb->stepStartHierarchy_ == hierarchyEdits) {
      t.ClearDrawnPose();
      continue;
    }
    const Vec3 from = rb->stepStartPosition_, to = t.position();
    const float fromDeg = rb->stepStartRotation_, toDeg = t.rotation();
    if (from == to && fromDeg == toDeg) {
      t.ClearDrawnPose();
      continue;
    }
    t.SetDrawnPose(from + (to - from) * f, fromDeg + Mathf::DeltaAngle(fromDeg, toDeg) * f);
  }
}

void PhysicsWorld::StepEngineOnly(float dt) {
  impl_->stepping = true;
  impl_->world.Step(dt, velocityIterations, positionIterations);
  impl_->stepping = false;
}

// ---- Registration ----

void PhysicsWorld::Register(Rigidbody& rb) {
  PhysicsWorldImpl& w = *impl_;
  ++w.membership;
  assert(!w.stepping && "bodies cannot be added while the engine steps");
  rb.world_ = this;
  rb.queryValid_ = false;  // switched on again: its pairs are found afresh
  if (rb.id_ == 0) rb.id_ = w.nextId++;
  w.bodies.push_back(&rb);
  if (rb.body_) {
    rb.body_->SetEnabled(true);
    Vec3 p = rb.transform().position();
    rb.body_->SetTransform({p.x, p.y}, rb.transform().rotation() * Mathf::Deg2Rad);
    rb.poseVersion_ = rb.transform().version();
    w.AdoptColliders(rb);
  } else {
    w.CreateBody(rb);
  }
  w.jointsDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
  PhysicsWorldImpl& w = *impl_;
  ++w.membership;
  assert(!w.stepping && "bodies cannot be removed while the engine steps");
  w.bodies.erase(std::remove(w.bodies.begin(), w.bodies.end(), &rb), w.bodies.end());
  rb.transform().ClearDrawnPose();  // no longer placed each frame: drawn where it is
  rb.stepStartedAt_ = 0;
  if (rb.body_) {
    rb.body_->SetEnabled(false);
    rb.body_->SetLinearVelocity(b2Vec2_zero);
    rb.body_->SetAngularVelocity(0);
  }
  // Colliders still on (on a child that stays active, say) fall back to static bodies of their own.
  for (Collider* c : w.colliders)
    if (c->attached_ == &rb) {
      w.EndPairsOf(*c);
      w.DestroyFixtures(*c);
      c->dirty_ = true;
      w.collidersDirty = true;
    }
}

void PhysicsWorld::Register(Collider& c) {
  PhysicsWorldImpl& w = *impl_;
  ++w.membership;
  assert(!w.stepping && "colliders cannot be added while the engine steps");
  c.world_ = this;
  c.id_ = w.nextId++;  // a new id each time: a pair that ends and begins again is a new pair
  c.registered_ = true;
  c.dirty_ = true;
  w.colliders.push_back(&c);
  w.collidersDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
  PhysicsWorldImpl& w = *impl_;
  ++w.membership;
  assert(!w.stepping && "colliders cannot be removed while the engine steps");
  w.EndPairsOf(c);
  w.DestroyFixtures(c);
  if (c.ownStatic_) {
    w.world.DestroyBody(c.ownStatic_);
    c.ownStatic_ = nullptr;
  }
  c.registered_ = false;
  w.colliders.erase(std::remove(w.colliders.begin(), w.colliders.end(), &c), w.colliders.end());
}

void PhysicsWorld::Register(DistanceJoint& j) {
  j.world_ = this;
  impl_->joints.push_back(&j);
  impl_->jointsDirty = true;
}

void PhysicsWorld::Unregister(DistanceJoint& j) {
  PhysicsWorldImpl& w = *impl_;
  assert(!w.stepping);
  if (j.joint_) w.world.DestroyJoint(j.joint_);
  j.joint_ = nullptr;
  w.joints.erase(std::remove(w.joints.begin(), w.joints.end(), &j), w.joints.end());
}

void PhysicsWorld::DestroyBody(Rigidbody& rb) {
  PhysicsWorldImpl& w = *impl_;
  ++w.membership;
  assert(!w.stepping);
  if (!rb.body_) return;
  for (DistanceJoint* j : w.joints)
    if (j->joint_ && (j->joint_->GetBodyA() == rb.body_ || j->joint_->GetBodyB() == rb.body_)) {
      w.world.DestroyJoint(j->joint_);
      j->joint_ = nullptr;
      w.jointsDirty = true;
    }
  for (Collider* c : w.colliders)
    if (c->body_ == rb.body_) {
      w.EndPairsOf(*c);
      c->fixtures_.clear();
      c->shapeEnds_.clear();
      c->body_ = nullptr;
      c->attached_ = nullptr;
      c->dirty_ = true;
      w.collidersDirty = true;
    }
  w.world.DestroyBody(rb.body_);
  rb.body_ = nullptr;
  w.known.erase(std::remove(w.known.begin(), w.known.end(), &rb), w.known.end());
}

void PhysicsWorld::MarkDirty(Collider& c) {
  if (!c.registered_) return;
  c.dirty_ = true;
  impl_->collidersDirty = true;
}

void PhysicsWorld::MarkDirty(Rigidbody&) { impl_->collidersDirty = true; }

}  // namespace hm

// Box2D times every step and every island for a profile we never read, with a clock read each time: on
// a virtual machine a read costs about 35 ns, and a hardcore step of eight islands made over sixty of
// them, a tenth of the frame. These definitions take the place of its timer (the executable's win over
// the shared library's, and keep the static library's from being linked at all), so the profile reads
// zero. They sit here because this file is always linked wherever physics is.
b2Timer::b2Timer() = default;
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0; }
