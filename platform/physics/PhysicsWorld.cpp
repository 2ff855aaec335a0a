#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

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
    bodyAngle_ = body.GetTransform().q.GetAngle();
    Vec3 s = c.transform().lossyScale();
    scale_ = std::max(std::fabs(s.x), std::fabs(s.y));
  }
  void Box(Vec2 center, Vec2 size, float degrees) override {
    Vec2 h = size * 0.5f;
    float r = degrees * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
    Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    for (Vec2& p : corners) p = center + Vec2{p.x * cs - p.y * sn, p.x * sn + p.y * cs};
    Polygon(corners);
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
    b2EdgeShape shape;
    shape.SetTwoSided(ToBody(a), ToBody(b));
    Add(shape);
  }

 private:
  static bool Degenerate(const b2Vec2* v, int n) {
    float area2 = 0;
    for (int i = 0; i < n; ++i) area2 += b2Cross(v[i], v[(i + 1) % n]);
    return std::fabs(area2) < 1e-6f;
  }
  b2Vec2 ToBody(Vec2 local) const {
    // Up the hierarchy to the body's object, then only that object's rotation and scale: the shape never
    // passes through world coordinates, whose float spacing far from the origin would bend it.
    const Rigidbody* rb = RigidbodyOf(&body_);
    const Transform* bodyT = rb ? &rb->transform() : &c_.transform();
    Vec3 p{local.x, local.y, 0};
    for (const Transform* t = &c_.transform(); t && t != bodyT; t = t->parent())
      p = t->localPosition() + RotateDegrees(Scale(t->localScale(), p), t->localRotation());
    for (const Transform* t = bodyT; t; t = t->parent()) p = RotateDegrees(Scale(t->localScale(), p), t->localRotation());
    return Rotate(b2Vec2{p.x, p.y}, -bodyAngle_);
  }
  static Vec3 RotateDegrees(Vec3 v, float degrees) {
    if (degrees == 0) return v;
    const b2Vec2 r = Rotate(b2Vec2{v.x, v.y}, degrees * Mathf::Deg2Rad);
    return {r.x, r.y, v.z};
  }
  void Add(const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    def.density = c_.density;
    def.friction = c_.friction;
    def.restitution = c_.bounciness;
    def.isSensor = c_.isTrigger();
    def.userData.pointer = user_;
    out_.push_back(body_.CreateFixture(&def));
  }
  Collider& c_;
  b2Body& body_;
  std::vector<b2Fixture*>& out_;
  uintptr_t user_;
  float bodyAngle_;
  float scale_;
};

Rigidbody* FindBodyFor(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

/// A distance proxy of one shape child at its core (no skin); circles keep their radius, which is their
/// real surface.
void CoreProxy(b2DistanceProxy& proxy, const b2Shape* shape, int child) {
  proxy.Set(shape, child);
  if (shape->GetType() != b2Shape::e_circle) proxy.m_radius = 0;
}

}  // namespace

bool CollideShapes(b2Manifold& m, const b2Shape* sa, int childA, const b2Transform& xfA, const b2Shape* sb, int childB,
                   const b2Transform& xfB, bool& swapped) {
  swapped = false;
  auto rank = [](b2Shape::Type t) { return t == b2Shape::e_circle ? 2 : (t == b2Shape::e_polygon ? 1 : 0); };
  const b2Transform* xa = &xfA;
  const b2Transform* xb = &xfB;
  if (rank(sa->GetType()) > rank(sb->GetType())) {
    std::swap(sa, sb);
    std::swap(childA, childB);
    std::swap(xa, xb);
    swapped = true;
  }
  b2EdgeShape edge;
  const b2EdgeShape* e = nullptr;
  if (sa->GetType() == b2Shape::e_chain) {
    static_cast<const b2ChainShape*>(sa)->GetChildEdge(&edge, childA);
    e = &edge;
  } else if (sa->GetType() == b2Shape::e_edge) {
    e = static_cast<const b2EdgeShape*>(sa);
  }
  m.pointCount = 0;
  if (e) {
    if (sb->GetType() == b2Shape::e_polygon)
      b2CollideEdgeAndPolygon(&m, e, *xa, static_cast<const b2PolygonShape*>(sb), *xb);
    else if (sb->GetType() == b2Shape::e_circle)
      b2CollideEdgeAndCircle(&m, e, *xa, static_cast<const b2CircleShape*>(sb), *xb);
    else
      return false;
  } else if (sa->GetType() == b2Shape::e_polygon) {
    if (sb->GetType() == b2Shape::e_polygon)
      b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(sa), *xa, static_cast<const b2PolygonShape*>(sb), *xb);
    else
      b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sa), *xa,
                                static_cast<const b2CircleShape*>(sb), *xb);
  } else {
    b2CollideCircles(&m, static_cast<const b2CircleShape*>(sa), *xa, static_cast<const b2CircleShape*>(sb), *xb);
  }
  return true;
}

namespace {

class CandidateQuery final : public b2QueryCallback {
 public:
  explicit CandidateQuery(std::vector<b2Fixture*>& out) : out_(out) { out_.clear(); }
  bool ReportFixture(b2Fixture* f) override {
    // A fixture with several children is reported once per child proxy: keep it once.
    if (f->GetShape()->GetChildCount() > 1 && std::find(out_.begin(), out_.end(), f) != out_.end()) return true;
    out_.push_back(f);
    return true;
  }

 private:
  std::vector<b2Fixture*>& out_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The impl

PhysicsWorldImpl::PhysicsWorldImpl(Scene& s, Vec2 gravity) : scene(s), world(ToB2(gravity)) {
  std::fill(std::begin(matrix), std::end(matrix), ~0u);
  world.SetContactFilter(this);
  world.SetContactListener(this);
  b2BodyDef def;
  ground = world.CreateBody(&def);
  bodies.reserve(256);
  colliders.reserve(512);
  prev.reserve(128);
  cur.reserve(128);
  gathered.reserve(128);
  order.reserve(128);
  pending.reserve(32);
  began.reserve(64);
  candidates.reserve(64);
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
  ++structureVersion;
  if (c.body_) {
    for (b2Fixture* f : c.fixtures_) c.body_->DestroyFixture(f);
    if (c.attached_ && c.attached_->body_ == c.body_) c.attached_->Apply();  // mass changed
  }
  c.fixtures_.clear();
  c.body_ = nullptr;
  c.attached_ = nullptr;
}

void PhysicsWorldImpl::BuildCollider(Collider& c) {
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
  c.BuildShapes(builder);
  if (rb) rb->Apply();
  c.poseVersion_ = t.version();
  c.layerVersion_ = c.gameObject().layerVersion();
  if (rb && &rb->gameObject() != &c.gameObject()) {
    const Transform& bt = rb->transform();
    c.relPos_ = bt.InverseTransformPoint(t.position());
    c.relRot_ = t.rotation() - bt.rotation();
  }
  c.relScale_ = t.lossyScale();
}

void PhysicsWorldImpl::SyncColliderPose(Collider& c) {
  Transform& t = c.transform();
  uint32_t v = t.version();
  if (v == c.poseVersion_) return;
  c.poseVersion_ = v;
  if (!(t.lossyScale() == c.relScale_)) {
    BuildCollider(c);
    return;
  }
  if (c.ownStatic_) {
    Vec3 p = t.position();
    c.ownStatic_->SetTransform({p.x, p.y}, t.rotation() * Mathf::Deg2Rad);
    ++structureVersion;
  } else if (c.attached_ && &c.attached_->gameObject() != &c.gameObject()) {
    // A collider on a child of the body: rebuild only when it moved relative to the body.
    const Transform& bt = c.attached_->transform();
    Vec3 rel = bt.InverseTransformPoint(t.position());
    if (Distance(rel, c.relPos_) > 1e-6f || std::fabs(t.rotation() - bt.rotation() - c.relRot_) > 1e-4f)
      BuildCollider(c);
  }
}

void PhysicsWorldImpl::RefilterAll() {
  ++structureVersion;
  for (Collider* c : colliders)
    for (b2Fixture* f : c->fixtures_) f->Refilter();
}

void PhysicsWorldImpl::Sync() {
  for (Rigidbody* rb : bodies) {
    if (!rb->body_) CreateBody(*rb);
    rb->PullTransform();
  }
  if (collidersDirty) {
    collidersDirty = false;
    for (size_t i = 0; i < colliders.size(); ++i)
      if (colliders[i]->dirty_) BuildCollider(*colliders[i]);
  }
  for (Collider* c : colliders) {
    SyncColliderPose(*c);
    unsigned lv = c->gameObject().layerVersion();
    if (lv != c->layerVersion_) {
      c->layerVersion_ = lv;
      for (b2Fixture* f : c->fixtures_) f->Refilter();
      ++structureVersion;
    }
  }
  if (matrixDirty) {
    matrixDirty = false;
    RefilterAll();
  }
  if (jointsDirty) {
    jointsDirty = false;
    for (DistanceJoint* j : joints)
      if (!j->joint_) CreateJoint(*j);
  }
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
// Contacts

void PhysicsWorldImpl::AddPair(const b2Fixture* fa, const b2Fixture* fb, bool trigger, const b2WorldManifold* wm,
                               int pointCount, bool fromQuery) {
  Collider* a = ColliderOf(fa);
  Collider* b = ColliderOf(fb);
  if (!a || !b || a == b) return;
  float sign = 1;  // the manifold's normal points from fa to fb
  if (a->id_ > b->id_) {
    std::swap(a, b);
    sign = -1;
  }
  ContactPair p;
  p.a = a;
  p.b = b;
  p.ida = a->id_;
  p.idb = b->id_;
  p.trigger = trigger;
  p.fromQuery = fromQuery;
  if (wm && !trigger) {
    p.count = std::min(pointCount, Collision::kMaxContacts);
    for (int i = 0; i < p.count; ++i)
      p.points[i] = {FromB2(wm->points[i]), FromB2(wm->normal) * sign, wm->separations[i]};
  }
  cur.push_back(p);
}

void PhysicsWorldImpl::QueryKinematic(Rigidbody& rb) {
  b2Body* body = rb.body_;
  if (!body || !body->IsEnabled()) return;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      const b2AABB box = f->GetAABB(child);
      CandidateQuery query(candidates);
      world.QueryAABB(&query, box);
      for (b2Fixture* g : candidates) {
        b2Body* other = g->GetBody();
        if (other == body || other->GetType() == b2_dynamicBody) continue;  // the engine reports those
        if (other->GetType() == b2_kinematicBody) {
          Rigidbody* orb = RigidbodyOf(other);
          if (orb && orb->inQuery_ && orb->id_ < rb.id_) continue;  // that body's own query finds the pair
        }
        if (!ShouldCollide(f, g)) continue;
        const bool trigger = f->IsSensor() || g->IsSensor();
        for (int gc = 0; gc < g->GetShape()->GetChildCount(); ++gc) {
          if (!b2TestOverlap(box, g->GetAABB(gc))) continue;
          const b2Transform& xfA = body->GetTransform();
          const b2Transform& xfB = other->GetTransform();
          if (trigger) {
            if (b2TestOverlap(f->GetShape(), child, g->GetShape(), gc, xfA, xfB)) {
              AddPair(f, g, true, nullptr, 0, true);
            }
            continue;
          }
          b2Manifold m;
          bool swapped = false;
          if (!CollideShapes(m, f->GetShape(), child, xfA, g->GetShape(), gc, xfB, swapped) || m.pointCount == 0)
            continue;
          b2WorldManifold wm;
          if (swapped) {
            wm.Initialize(&m, xfB, g->GetShape()->m_radius, xfA, f->GetShape()->m_radius);
            wm.normal = -wm.normal;
          } else {
            wm.Initialize(&m, xfA, f->GetShape()->m_radius, xfB, g->GetShape()->m_radius);
          }
          AddPair(f, g, false, &wm, m.pointCount, true);
        }
      }
    }
  }
}

void PhysicsWorldImpl::CollectContacts() {
  cur.clear();
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    const b2Fixture* fa = c->GetFixtureA();
    const b2Fixture* fb = c->GetFixtureB();
    const bool trigger = fa->IsSensor() || fb->IsSensor();
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    AddPair(fa, fb, trigger, &wm, c->GetManifold()->pointCount, false);
  }
  // Kinematic bodies against static and kinematic colliders: a query of their own. A body that has not
  // moved, in a world whose colliders have not changed, keeps last step's pairs.
  const bool everything = structureVersion != queriedStructure;
  queriedStructure = structureVersion;
  for (Rigidbody* rb : bodies) {
    rb->inQuery_ = false;
    if (rb->type_ != BodyType::Kinematic || !rb->body_) continue;
    const Vec2 pos = FromB2(rb->body_->GetPosition());
    const float angle = rb->body_->GetAngle();
    rb->inQuery_ = everything || !rb->queryValid_ || !(pos == rb->queryPos_) || angle != rb->queryAngle_;
    rb->queryPos_ = pos;
    rb->queryAngle_ = angle;
    rb->queryValid_ = true;
  }
  for (Rigidbody* rb : bodies)
    if (rb->inQuery_) QueryKinematic(*rb);
  for (const ContactPair& p : prev) {
    if (!p.fromQuery || p.dead) continue;
    const Rigidbody* ra = p.a->attached_;
    const Rigidbody* rb = p.b->attached_;
    if ((ra && ra->inQuery_) || (rb && rb->inQuery_)) continue;
    cur.push_back(p);
  }

  // One record per collider pair, in id order: children (edge segments, chain links) merge their points.
  // The records are large, so sort their keys and gather once.
  order.clear();
  for (size_t i = 0; i < cur.size(); ++i)
    order.push_back({(uint64_t{cur[i].ida} << 32) | cur[i].idb, static_cast<uint32_t>(i)});
  std::sort(order.begin(), order.end(), [](const SortKey& x, const SortKey& y) {
    return x.key != y.key ? x.key < y.key : x.index < y.index;
  });
  gathered.clear();
  for (size_t k = 0; k < order.size(); ++k) {
    const ContactPair& from = cur[order[k].index];
    if (k > 0 && order[k - 1].key == order[k].key) {
      ContactPair& into = gathered.back();
      for (int i = 0; i < from.count && into.count < Collision::kMaxContacts; ++i)
        into.points[into.count++] = from.points[i];
      into.trigger = into.trigger || from.trigger;
      into.fromQuery = into.fromQuery && from.fromQuery;
      continue;
    }
    gathered.push_back(from);
  }
  cur.swap(gathered);

  for (ContactPair& p : cur) {
    Rigidbody* ra = p.a->attached_;
    Rigidbody* rb = p.b->attached_;
    b2Vec2 at = p.count > 0 ? ToB2(p.points[0].point) : (ra && ra->body_ ? ra->body_->GetWorldCenter() : b2Vec2_zero);
    b2Vec2 va = ra && ra->body_ ? ra->body_->GetLinearVelocityFromWorldPoint(at) : b2Vec2_zero;
    b2Vec2 vb = rb && rb->body_ ? rb->body_->GetLinearVelocityFromWorldPoint(at) : b2Vec2_zero;
    p.relativeVelocity = FromB2(vb - va);
  }
  // Pairs that began during the step: the velocities from before the solver pushed them apart.
  for (const Began& g : began) {
    Collider* a = ColliderOf(g.a);
    Collider* b = ColliderOf(g.b);
    if (!a || !b) continue;
    Vec2 rel = g.relativeVelocity;
    if (a->id_ > b->id_) {
      std::swap(a, b);
      rel = -rel;
    }
    for (ContactPair& p : cur)
      if (p.a == a && p.b == b) {
        p.relativeVelocity = rel;
        break;
      }
  }
}

void PhysicsWorldImpl::DeliverPair(const ContactPair& p, int kind) {
  // Receivers: every component of the collider's object, and of the body's object when that differs.
  auto send = [&](Collider& self, Collider& other, bool flip) {
    Collision col;
    if (!p.trigger) {
      col.collider = &other;
      col.rigidbody = other.attachedRigidbody();
      col.gameObject = &other.gameObject();
      col.otherCollider = &self;
      col.relativeVelocity = flip ? -p.relativeVelocity : p.relativeVelocity;
      col.count_ = p.count;
      for (int i = 0; i < p.count; ++i) {
        col.contacts_[i] = p.points[i];
        // Stored normals point from a to b; each side sees the normal pointing towards itself.
        if (!flip) col.contacts_[i].normal = -p.points[i].normal;
      }
    }
    GameObject* objects[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = self.attachedRigidbody())
      if (&rb->gameObject() != objects[0]) objects[1] = &rb->gameObject();
    for (GameObject* o : objects) {
      if (!o || !o->activeInHierarchy()) continue;
      const auto& comps = o->components();
      for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        // A handler earlier in this loop may have switched the object off.
        if (!c->enabled() || (i > 0 && !o->activeInHierarchy())) continue;
        if (p.trigger) {
          if (kind == 0) c->OnTriggerEnter(other);
          else if (kind == 1) c->OnTriggerStay(other);
          else c->OnTriggerExit(other);
        } else {
          if (kind == 0) c->OnCollisionEnter(col);
          else if (kind == 1) c->OnCollisionStay(col);
          else c->OnCollisionExit(col);
        }
      }
    }
  };
  // Both sides hear it even when the first one's handler switched the pair off: the end follows.
  send(*p.a, *p.b, false);
  send(*p.b, *p.a, true);
}

void PhysicsWorldImpl::DeliverPending() {
  // Handlers may switch off more colliders, which adds more: take them in order until none is left.
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!pending[i].a || !pending[i].b) continue;  // a side was destroyed before the report could go out
    ContactPair p = pending[i].pair;
    DeliverPair(p, 2);
  }
  pending.clear();
}

void PhysicsWorldImpl::Deliver() {
  delivering = true;
  DeliverPending();
  // Walk the previous and the current pairs (both sorted) together: enter, stay, exit.
  size_t i = 0, j = 0;
  while (i < prev.size() || j < cur.size()) {
    bool takePrev, takeCur;
    if (i == prev.size()) {
      takePrev = false, takeCur = true;
    } else if (j == cur.size()) {
      takePrev = true, takeCur = false;
    } else if (prev[i].ida == cur[j].ida && prev[i].idb == cur[j].idb) {
      takePrev = takeCur = true;
    } else if (prev[i].ida < cur[j].ida || (prev[i].ida == cur[j].ida && prev[i].idb < cur[j].idb)) {
      takePrev = true, takeCur = false;
    } else {
      takePrev = false, takeCur = true;
    }
    if (takePrev && takeCur) {
      if (!cur[j].dead) {
        if (prev[i].trigger != cur[j].trigger) {  // switched between trigger and solid: end, then begin
          DeliverPair(prev[i], 2);
          if (!cur[j].dead) DeliverPair(cur[j], 0);
        } else {
          DeliverPair(cur[j], 1);
        }
      }
      ++i, ++j;
    } else if (takePrev) {
      DeliverPair(prev[i], 2);
      ++i;
    } else {
      if (!cur[j].dead) DeliverPair(cur[j], 0);
      ++j;
    }
  }
  DeliverPending();
  delivering = false;
  prev.swap(cur);
  prev.erase(std::remove_if(prev.begin(), prev.end(), [](const ContactPair& p) { return p.dead; }), prev.end());
  cur.clear();
}

void PhysicsWorldImpl::EndPairsOf(Collider& c) {
  if (delivering) {
    // The current pairs are being walked: mark, and report the end once the walk is over.
    for (ContactPair& p : cur)
      if (!p.dead && (p.a == &c || p.b == &c)) {
        p.dead = true;
        pending.push_back({Ref<Collider>(p.a), Ref<Collider>(p.b), p});
      }
    return;
  }
  for (const ContactPair& p : prev)
    if (p.a == &c || p.b == &c) pending.push_back({Ref<Collider>(p.a), Ref<Collider>(p.b), p});
  prev.erase(std::remove_if(prev.begin(), prev.end(), [&](const ContactPair& p) { return p.a == &c || p.b == &c; }),
             prev.end());
}

// ---------------------------------------------------------------------------------------------------
// Casts

bool PhysicsWorldImpl::TimeOfImpact(const b2Shape* shapeA, int childA, const b2Transform& worldA, const b2Shape* shapeB,
                                    int childB, const b2Transform& worldB, b2Vec2 dir, float maxDistance,
                                    CastHit& hit) {
  // Worked out in a frame at the moving shape's start: far from the origin, float spacing (1e-3 at
  // x = 10,000) swamps the gaps a cast must resolve, while here the coordinates stay the size of the shapes.
  const b2Vec2 origin = worldA.p;
  const b2Transform xfA(b2Vec2_zero, worldA.q);
  const b2Transform xfB(worldB.p - origin, worldB.q);
  b2DistanceProxy moving, other;
  CoreProxy(moving, shapeA, childA);
  CoreProxy(other, shapeB, childB);
  // Newton steps on the separation along the path. For convex shapes moved without rotation the
  // separation is convex in the distance travelled, so each step lands short of the contact, never
  // past it, and flat contacts are reached in one step.
  constexpr float kShrink = 1e-3f;
  // The gap counts as closed once it is within rounding of the coordinates in play: a separation is only
  // as exact as a few float spacings of the largest vertex (a 40-wide floor's ends at +-20 round at 2e-6),
  // and a fixed tolerance below that lets a step stop short of a surface it can no longer see.
  float scale = 1;
  for (int i = 0; i < other.m_count; ++i) {
    const b2Vec2 v = b2Mul(xfB, other.m_vertices[i]);
    scale = std::max(scale, std::max(std::fabs(v.x), std::fabs(v.y)) + other.m_radius);
  }
  for (int i = 0; i < moving.m_count; ++i) {
    const b2Vec2 v = b2Mul(xfA, moving.m_vertices[i]);
    scale = std::max(scale, std::max(std::fabs(v.x), std::fabs(v.y)) + moving.m_radius);
  }
  const float tolerance = 16 * FLT_EPSILON * scale;
  b2DistanceInput in;
  in.proxyB = other;
  in.transformB = xfB;
  in.useRadii = false;
  auto eval = [&](const b2DistanceProxy& a, float t, float& sep, b2Vec2& n, b2Vec2& pointB) {
    in.proxyA = a;
    b2SimplexCache cache;
    cache.count = 0;
    in.transformA = b2Transform(xfA.p + t * dir, xfA.q);
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    sep = out.distance - a.m_radius - other.m_radius;
    b2Vec2 d = out.pointA - out.pointB;
    float len = d.Length();
    if (len > tolerance) {  // closer than that, rounding sets the witness points' direction
      n = (1.0f / len) * d;
      pointB = out.pointB + other.m_radius * n;
      return true;
    }
    pointB = out.pointB;
    return false;  // touching or overlapping cores: no normal from here
  };
  // At contact the witness points coincide and give no usable normal (and near it, one tilted by rounding).
  // The contact manifold there gives the exact face normal; failing that (shapes Box2D never pairs), a
  // slightly smaller copy of the moving shape stands clear of the surface and gives it.
  auto contactNormal = [&](float t, b2Vec2& n) {
    const b2Transform at(xfA.p + t * dir, xfA.q);
    b2Manifold m;
    bool swapped = false;
    if (CollideShapes(m, shapeA, childA, at, shapeB, childB, xfB, swapped) && m.pointCount > 0) {
      b2WorldManifold wm;
      if (swapped)
        wm.Initialize(&m, xfB, shapeB->m_radius, at, shapeA->m_radius);
      else
        wm.Initialize(&m, at, shapeA->m_radius, xfB, shapeB->m_radius);
      n = swapped ? wm.normal : -wm.normal;  // from the surface towards the moving shape
      return true;
    }
    b2Vec2 verts[b2_maxPolygonVertices];
    const int count = std::min(moving.m_count, static_cast<int>(b2_maxPolygonVertices));
    b2Vec2 c(0, 0);
    for (int i = 0; i < count; ++i) c += moving.m_vertices[i];
    c = (1.0f / static_cast<float>(count)) * c;
    for (int i = 0; i < count; ++i) verts[i] = c + (1.0f - kShrink) * (moving.m_vertices[i] - c);
    b2DistanceProxy smaller;
    smaller.Set(verts, count, moving.m_radius * (1.0f - kShrink));
    float sepS;
    b2Vec2 nS, pbS;
    if (!eval(smaller, t, sepS, nS, pbS) || sepS <= 0) return false;
    n = nS;
    return true;
  };

  float t = 0, sep = 0;
  b2Vec2 n(0, 0), pb(0, 0);
  eval(moving, 0, sep, n, pb);
  if (sep <= tolerance) {
    if (!contactNormal(0, n)) {
      hit.distance = 0;  // inside it: report it as met head on
      hit.normal = FromB2(-dir);
      hit.point = FromB2(pb + origin);
      return true;
    }
    if (b2Dot(n, dir) >= -1e-4f) return false;  // the move leaves it behind or slides along it
    hit.distance = 0;
    hit.normal = FromB2(n);
    hit.point = FromB2(pb + origin);
    return true;
  }
  for (int iter = 0; iter < 32; ++iter) {
    float closing = -b2Dot(n, dir);
    if (closing <= 1e-6f) return false;  // moving away from it or along it
    float step = sep / closing;
    if (t + step > maxDistance + tolerance) return false;
    float tNext = t + step;
    float sepNext;
    b2Vec2 nNext, pbNext;
    bool ok = eval(moving, tNext, sepNext, nNext, pbNext);
    if (!ok || sepNext <= tolerance) {
      // Reached: the remaining gap is below the tolerance.
      if (contactNormal(tNext, nNext)) n = nNext;
      hit.distance = std::max(0.0f, std::min(tNext, maxDistance));
      hit.normal = FromB2(n);
      hit.point = FromB2(pbNext + origin);
      return true;
    }
    t = tNext;
    sep = sepNext;
    n = nNext;
    pb = pbNext;
  }
  return false;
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
  // Body motion shows in the transforms.
  for (Rigidbody* rb : w.bodies) {
    b2Body* b = rb->body_;
    if (!b || b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
    Transform& t = rb->transform();
    const b2Vec2 p = b->GetPosition();
    Vec3 old = t.position();
    float deg = b->GetAngle() * Mathf::Rad2Deg;
    if (old.x != p.x || old.y != p.y) t.SetPosition({p.x, p.y, old.z});
    if (t.rotation() != deg) t.SetRotation(deg);
    rb->poseVersion_ = t.version();
  }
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
    rb->stepStartPosition_ = t.position();
    rb->stepStartRotation_ = t.rotation();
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

namespace {
class RayQuery final : public b2RayCastCallback {
 public:
  RayQuery(const PhysicsWorldImpl& w, uint32_t mask) : w_(w), mask_(mask) {}
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    const Collider* c = ColliderOf(f);
    if (!c || f->IsSensor() || !((mask_ >> (c->layer() & 31)) & 1u)) return -1;
    hit = f;
    this->point = point;
    this->normal = normal;
    this->fraction = fraction;
    return fraction;
  }
  const PhysicsWorldImpl& w_;
  uint32_t mask_;
  b2Fixture* hit = nullptr;
  b2Vec2 point, normal;
  float fraction = 1;
};
constexpr float kFarAway = 1e4f;  // "unlimited" queries reach this far
}  // namespace

CastHit PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
  PhysicsWorldImpl& w = *impl_;
  w.Sync();
  CastHit hit;
  Vec2 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || !(distance > 0)) return hit;
  float len = std::min(distance, kFarAway);
  RayQuery q(w, layerMask);
  b2Vec2 p1 = ToB2(origin);
  w.world.RayCast(&q, p1, p1 + len * ToB2(dir));
  if (!q.hit) return hit;
  float d = q.fraction * len;
  if (len > 100) {
    // A long ray's fraction is coarse: measure again over a short segment on the fixture found.
    b2RayCastInput in;
    in.p1 = p1;
    in.p2 = p1 + (d + 1) * ToB2(dir);
    in.maxFraction = 1;
    for (int child = 0; child < q.hit->GetShape()->GetChildCount(); ++child) {
      b2RayCastOutput out;
      if (q.hit->RayCast(&out, in, child) && out.fraction * (d + 1) <= d + 1e-2f) {
        d = out.fraction * (d + 1);
        q.normal = out.normal;
      }
    }
    q.point = p1 + d * ToB2(dir);
  }
  hit.collider = ColliderOf(q.hit);
  hit.distance = d;
  hit.point = FromB2(q.point);
  hit.normal = FromB2(q.normal);
  return hit;
}

CastHit PhysicsWorld::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance, uint32_t layerMask) {
  PhysicsWorldImpl& w = *impl_;
  w.Sync();
  CastHit best;
  Vec2 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || !(distance >= 0)) return best;
  float len = std::min(distance, kFarAway);
  b2Vec2 p1 = ToB2(origin), p2 = p1 + len * ToB2(dir);
  b2AABB box;
  box.lowerBound = b2Min(p1, p2) - b2Vec2(radius, radius);
  box.upperBound = b2Max(p1, p2) + b2Vec2(radius, radius);
  CandidateQuery query(w.candidates);
  w.world.QueryAABB(&query, box);
  b2CircleShape circle;
  circle.m_radius = radius;
  b2Transform xfA(p1, b2Rot(0));
  float bestDist = len;
  for (b2Fixture* f : w.candidates) {
    Collider* c = ColliderOf(f);
    if (!c || f->IsSensor() || !((layerMask >> (c->layer() & 31)) & 1u)) continue;
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      CastHit h;
      if (PhysicsWorldImpl::TimeOfImpact(&circle, 0, xfA, f->GetShape(), child, f->GetBody()->GetTransform(),
                                         ToB2(dir), bestDist, h) &&
          (!best.collider || h.distance < best.distance)) {
        h.collider = c;
        best = h;
        bestDist = h.distance;
      }
    }
  }
  return best;
}

// ---- Registration ----

void PhysicsWorld::Register(Rigidbody& rb) {
  PhysicsWorldImpl& w = *impl_;
  assert(!w.stepping && "bodies cannot be added while the engine steps");
  rb.world_ = this;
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
