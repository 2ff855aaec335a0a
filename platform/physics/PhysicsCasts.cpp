// Casts and ray queries: a body swept along a direction, rays and circles against the world.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace hm {
namespace {

/// A distance proxy of one shape child at its core (no skin); circles keep their radius, which is their
/// real surface.
void CoreProxy(b2DistanceProxy& proxy, const b2Shape* shape, int child) {
  proxy.Set(shape, child);
  if (shape->GetType() != b2Shape::e_circle) proxy.m_radius = 0;
}


/// Distance from `c` to the segment a-b.
float SegmentDistance(b2Vec2 c, b2Vec2 a, b2Vec2 b) {
  const b2Vec2 e = b - a;
  const float ee = b2Dot(e, e);
  const float u = ee > 0 ? std::clamp(b2Dot(c - a, e) / ee, 0.0f, 1.0f) : 0.0f;
  return (c - (a + u * e)).Length();
}

/// The first t in [0, tMax] at which c + t·dir is `radius` from `v`, as a circle swept into a corner
/// meets it; false when it never is.
bool SweepToPoint(b2Vec2 c, b2Vec2 dir, float radius, b2Vec2 v, float tMax, float& t) {
  const b2Vec2 m = c - v;
  const float b = b2Dot(m, dir);
  const float cc = b2Dot(m, m) - radius * radius;
  if (b >= 0) return false;  // moving away from it (a start inside is the caller's case)
  const float disc = b * b - cc;
  if (disc < 0) return false;
  const float root = -b - std::sqrt(disc);
  if (root < 0 || root > tMax) return false;
  t = root;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Casts

bool PhysicsWorldImpl::CircleTimeOfImpact(float radius, b2Vec2 origin, const b2Shape* shape, int child,
                                          const b2Transform& world, b2Vec2 dir, float maxDistance, CastHit& hit) {
  // A circle swept along a line meets a convex shape where its centre reaches the shape grown by the
  // radius: faces moved out along their normals, corners rounded. Worked out exactly, in a frame at the
  // circle's start like the general sweep. A start touching or inside the shape is the general sweep's
  // case: it decides whether the move leaves the surface or runs into it.
  b2DistanceProxy core;
  core.Set(shape, child);
  const bool round = shape->GetType() == b2Shape::e_circle;
  const float grown = radius + (round ? core.m_radius : 0.0f);
  const b2Transform xf(world.p - origin, world.q);
  b2Vec2 v[b2_maxPolygonVertices];
  const int n = std::min(core.m_count, static_cast<int>(b2_maxPolygonVertices));
  float scale = 1;
  for (int i = 0; i < n; ++i) {
    v[i] = b2Mul(xf, core.m_vertices[i]);
    scale = std::max(scale, std::max(std::fabs(v[i].x), std::fabs(v[i].y)) + grown);
  }
  const float tolerance = 16 * FLT_EPSILON * scale;
  const b2Vec2 c(0, 0);
  // How far the start is from the shape's core.
  float gap;
  if (n == 1) {
    gap = v[0].Length();
  } else if (n == 2) {
    gap = SegmentDistance(c, v[0], v[1]);
  } else {
    bool inside = true;
    gap = FLT_MAX;
    for (int i = 0; i < n; ++i) {
      const b2Vec2 a = v[i], b = v[(i + 1) % n];
      inside = inside && b2Cross(b - a, c - a) >= 0;  // counter-clockwise: inside is on the left
      gap = std::min(gap, SegmentDistance(c, a, b));
    }
    if (inside) gap = 0;
  }
  if (gap <= grown + tolerance) {
    b2CircleShape circle;
    circle.m_radius = radius;
    return TimeOfImpact(&circle, 0, b2Transform(origin, b2Rot(0)), shape, child, world, dir, maxDistance, hit);
  }

  const float tMax = maxDistance + tolerance;
  float best = FLT_MAX;
  b2Vec2 normal(0, 0), point(0, 0);
  // Faces: a polygon's, or both sides of a segment.
  const int faces = n >= 3 ? n : (n == 2 ? 2 : 0);
  for (int i = 0; i < faces; ++i) {
    const b2Vec2 a = v[i], b = v[(i + 1) % n];
    b2Vec2 e = b - a;
    const float len = e.Normalize();
    if (len <= 0) continue;
    const b2Vec2 nrm(e.y, -e.x);  // outward for counter-clockwise corners
    const float closing = -b2Dot(nrm, dir);
    if (closing <= 0) continue;
    const float t = (b2Dot(nrm, c - a) - grown) / closing;
    if (t < 0 || t > tMax || t >= best) continue;
    const b2Vec2 at = c + t * dir;
    const float u = b2Dot(at - a, e);
    if (u < 0 || u > len) continue;  // past the face's ends: a corner's
    best = t;
    normal = nrm;
    point = at - grown * nrm;
  }
  for (int i = 0; i < n; ++i) {
    float t;
    if (!SweepToPoint(c, dir, grown, v[i], std::min(tMax, best), t) || t >= best) continue;
    best = t;
    normal = (1.0f / grown) * (c + t * dir - v[i]);
    point = v[i] + (round ? core.m_radius : 0.0f) * normal;
  }
  if (best == FLT_MAX) return false;
  hit.distance = std::min(best, maxDistance);
  hit.normal = FromB2(normal);
  hit.point = FromB2(point + origin);
  return true;
}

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

/// Whether a circle of `radius` moved from `p1` along unit `dir` over `len` meets box `b`, and where its
/// path enters it (0 when it starts inside).
bool PathEntersBox(b2Vec2 p1, Vec2 dir, float len, float radius, const b2AABB& b, float& enter) {
  enter = 0;
  float leave = len;
  bool misses = false;
  for (int axis = 0; axis < 2 && !misses; ++axis) {
    const float o = axis == 0 ? p1.x : p1.y, d = axis == 0 ? dir.x : dir.y;
    const float lo = (axis == 0 ? b.lowerBound.x : b.lowerBound.y) - radius;
    const float hi = (axis == 0 ? b.upperBound.x : b.upperBound.y) + radius;
    if (d == 0) {
      misses = o < lo || o > hi;
    } else {
      float t0 = (lo - o) / d, t1 = (hi - o) / d;
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      leave = std::min(leave, t1);
      misses = enter > leave;
    }
  }
  return !misses;
}

/// Rounding room around a cast's box when shapes are picked by their own boxes: a shape a cast meets
/// lies inside its box but for rounding, and the engine's tree, which the full casts walk, keeps a tenth
/// of a unit round every shape.
constexpr float kPickMargin = 0.01f;

b2AABB PickBox(b2Vec2 p1, b2Vec2 p2, float radius) {
  const float r = radius + kPickMargin;
  b2AABB box;
  box.lowerBound = b2Min(p1, p2) - b2Vec2(r, r);
  box.upperBound = b2Max(p1, p2) + b2Vec2(r, r);
  return box;
}

bool Counts(const b2Fixture* f, uint32_t mask) {
  const Collider* c = ColliderOf(f);
  return c && !f->IsSensor() && ((mask >> (c->layer() & 31)) & 1u);
}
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
  QueryCandidates(w.world, box, w.candidates);
  // The shapes in the order the circle's path enters their boxes: a shape lies inside its box, so once
  // the path enters a box beyond the nearest hit so far, nothing further on can be nearer.
  auto& order = w.castOrder;
  order.clear();
  int index = 0;
  for (b2Fixture* f : w.candidates) {
    Collider* c = ColliderOf(f);
    if (!c || f->IsSensor() || !((layerMask >> (c->layer() & 31)) & 1u)) continue;
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      float enter;
      if (PathEntersBox(p1, dir, len, radius, f->GetAABB(child), enter)) order.push_back({enter, f, child, c, index});
      ++index;
    }
  }
  std::sort(order.begin(), order.end(), [](const CastCandidate& a, const CastCandidate& b) { return a.enter < b.enter; });
  float bestDist = len;
  int bestIndex = 0;
  for (const CastCandidate& k : order) {
    // Past the nearest hit (with room for the boxes' rounding), nothing nearer is left.
    if (best.collider && k.enter > bestDist + 1e-3f) break;
    CastHit h;
    // Shapes met at the same distance (two edges at a corner) go to the one the world lists first, as
    // when every shape was tried in that order.
    if (PhysicsWorldImpl::CircleTimeOfImpact(radius, p1, k.fixture->GetShape(), k.child,
                                             k.fixture->GetBody()->GetTransform(), ToB2(dir), bestDist, h) &&
        (!best.collider || h.distance < best.distance || (h.distance == best.distance && k.index < bestIndex))) {
      h.collider = k.collider;
      best = h;
      bestDist = h.distance;
      bestIndex = k.index;
    }
  }
  return best;
}

bool PhysicsWorld::RaycastAny(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
  PhysicsWorldImpl& w = *impl_;
  w.Sync();
  const Vec2 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || !(distance > 0)) return false;
  const float len = std::min(distance, kFarAway);
  b2RayCastInput in;
  in.p1 = ToB2(origin);
  in.p2 = in.p1 + len * ToB2(dir);
  in.maxFraction = 1;
  // The full cast's answer: some shape that counts is crossed by the whole ray (its search only narrows
  // the ray after a hit), whichever it meets first.
  return w.AnyShapeIn(PickBox(in.p1, in.p2, 0), [&](b2Fixture* f, int child) {
    b2RayCastOutput out;
    return Counts(f, layerMask) && f->RayCast(&out, in, child);
  });
}

bool PhysicsWorld::CircleCastAny(Vec2 origin, float radius, Vec2 direction, float distance, uint32_t layerMask) {
  PhysicsWorldImpl& w = *impl_;
  w.Sync();
  const Vec2 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || !(distance >= 0)) return false;
  const float len = std::min(distance, kFarAway);
  const b2Vec2 p1 = ToB2(origin), p2 = p1 + len * ToB2(dir);
  // The full cast's answer: the first shape it tries, whichever that is, is swept over the whole length,
  // and so is every one after it until one is met.
  return w.AnyShapeIn(PickBox(p1, p2, radius), [&](b2Fixture* f, int child) {
    float enter;
    CastHit h;
    return Counts(f, layerMask) && PathEntersBox(p1, dir, len, radius, f->GetAABB(child), enter) &&
           PhysicsWorldImpl::CircleTimeOfImpact(radius, p1, f->GetShape(), child, f->GetBody()->GetTransform(),
                                                ToB2(dir), len, h);
  });
}
}  // namespace hm
