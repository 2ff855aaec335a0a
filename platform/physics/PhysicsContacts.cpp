// Contact reports: the pairs the engine reports and the ones the kinematic query finds, collected each
// step and handed to the game after it.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace hm {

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
  ContactPair& p = cur.emplace_back();  // in place: a record is large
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
}

bool PhysicsWorldImpl::GatherFewOnLayers(const b2Body& body, const b2AABB& box, uint32_t layers) {
  // A body that meets one or two layers (a saw's blade meets the box alone) finds the few colliders on
  // them quicker by going through the colliders than through the broad phase, whose tree holds every
  // stair. Only while each has one shape: the order of several shapes of one collider is the tree's,
  // and their contact points come in that order.
  if (std::popcount(layers) > 2) return false;
  candidates.clear();
  for (const Collider* c : colliders) {
    if (!((layers >> (c->layer() & 31)) & 1u) || !c->body_ || c->body_ == &body || c->fixtures_.empty()) continue;
    if (c->fixtures_.size() > 1 || c->fixtures_[0]->GetShape()->GetChildCount() > 1) return false;
    const b2Body* other = c->body_;
    if (!other->IsEnabled() || other->GetType() == b2_dynamicBody) continue;  // not in the tree; the engine's
    if (b2TestOverlap(box, c->fixtures_[0]->GetAABB(0))) candidates.push_back(c->fixtures_[0]);
  }
  return true;
}

void PhysicsWorldImpl::QueryKinematic(Rigidbody& rb) {
  b2Body* body = rb.body_;
  if (!body || !body->IsEnabled()) return;
  // One look in the broad phase for all of the body's shapes (a fist has four): each shape then takes
  // the candidates its own box meets, in the order the world lists them, as its own look would have.
  b2AABB all;
  bool any = false;
  uint32_t meets = 0;  // the layers its shapes collide with
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (const Collider* c = ColliderOf(f)) meets |= matrix[c->layer() & 31];
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      if (any) all.Combine(f->GetAABB(child));
      else all = f->GetAABB(child);
      any = true;
    }
  }
  if (!any) return;
  if (!GatherFewOnLayers(*body, all, meets)) {
    QueryCandidates(world, all, candidates);
  }
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      const b2AABB box = f->GetAABB(child);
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
  // The keys with their places are all different, so their sorted order is one: the last sort's when
  // the keys came in the same order.
  bool same = order.size() == sortedKeys.size();
  for (size_t i = 0; i < order.size() && same; ++i) same = order[i].key == sortedKeys[i];
  if (same) {
    order.assign(sortedOrder.begin(), sortedOrder.end());
  } else {
    sortedKeys.clear();
    for (const SortKey& k : order) sortedKeys.push_back(k.key);
    std::sort(order.begin(), order.end(), [](const SortKey& x, const SortKey& y) {
      return x.key != y.key ? x.key < y.key : x.index < y.index;
    });
    sortedOrder.assign(order.begin(), order.end());
  }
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
    // One record for every report, filled in place (a trigger's needs none): handlers hold it only while
    // they run, and reports never nest. Points past the count read as a fresh record's.
    Collision& col = report;
    if (!p.trigger) {
      col.collider = &other;
      col.rigidbody = other.attachedRigidbody();
      col.gameObject = &other.gameObject();
      col.otherCollider = &self;
      col.relativeVelocity = flip ? -p.relativeVelocity : p.relativeVelocity;
      for (int i = p.count; i < col.count_; ++i) col.contacts_[i] = ContactPoint{};
      col.count_ = p.count;
      for (int i = 0; i < p.count; ++i) {
        col.contacts_[i] = p.points[i];
        // Stored normals point from a to b; each side sees the normal pointing towards itself.
        if (!flip) col.contacts_[i].normal = -p.points[i].normal;
      }
    }
    GameObject* objects[2] = {&self.gameObject(), nullptr};
    int receivers = 1;
    if (Rigidbody* rb = self.attachedRigidbody())
      if (&rb->gameObject() != objects[0]) objects[receivers++] = &rb->gameObject();
    for (int r = 0; r < receivers; ++r) {
      GameObject* o = objects[r];
      if (!o->activeInHierarchy()) continue;
      const auto& comps = o->components();
      for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        // A handler earlier in this loop may have switched the object off.
        if (!c->hearsContacts() || !c->enabled() || (i > 0 && !o->activeInHierarchy())) continue;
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
}  // namespace hm
