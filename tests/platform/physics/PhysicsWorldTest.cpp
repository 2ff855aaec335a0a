#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>
#include <chrono>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "platform/physics/DistanceJoint.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/PolygonCollider.h"

namespace hm {
namespace {

using test::ContactLog;
using test::PhysicsScene;
using Log = std::vector<std::string>;

// ---- Casts ---------------------------------------------------------------------------------------

struct CastCase {
  const char* name;
  Vec2 boxCentre;
  Vec2 direction;
  float length;
  float expected;  // < 0: no hit
  Vec2 normal;
};

TEST(PhysicsCast, BodyCastIsExactToTheSurfaceOfTreadsAndRisers) {
  // Flat from x=-2 to 0 at y=0, riser to y=1 at x=0, tread to x=2, riser to y=2 at x=2, ...
  const CastCase cases[] = {
      {"down onto the flat start", {-1, 0.8f}, {0, -1}, 1, 0.3f, {0, 1}},
      {"down onto a tread", {1, 1.75f}, {0, -1}, 1, 0.25f, {0, 1}},
      {"down from a hair above", {1, 1.5f + 0.0037f}, {0, -1}, 0.5f, 0.0037f, {0, 1}},
      {"right into a riser", {-0.8f, 0.52f}, {1, 0}, 1, 0.3f, {-1, 0}},
      {"right into the second riser", {1.2f, 1.6f}, {1, 0}, 2, 0.3f, {-1, 0}},
      {"diagonal into a riser", {1, 2.5f}, {1, -1}, 3, std::sqrt(0.5f), {-1, 0}},
      {"diagonal onto a tread's corner", {3, 3.5f}, {-1, -1}, 3, std::sqrt(2.0f), {0, 1}},
      {"too short to reach", {-1, 0.8f}, {0, -1}, 0.29f, -1, {}},
      {"sliding along the floor it rests on", {-1, 0.51f}, {1, 0}, 0.2f, -1, {}},
      {"moving away from the floor it touches", {-1, 0.5f}, {0, 1}, 0.2f, -1, {}},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene w;
    w.Stairs(3);
    GameObject& box = w.Box("box", c.boxCentre, BodyType::Kinematic);
    w.scene.Load();
    CastHit hits[16];
    int n = box.GetComponent<Rigidbody>()->Cast(c.direction, ContactFilter{}, hits, c.length);
    if (c.expected < 0) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_GE(n, 1);
    EXPECT_NEAR(hits[0].distance, c.expected, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(hits[0].normal.y, c.normal.y, 1e-4f);
    EXPECT_EQ(hits[0].collider->gameObject().name(), "stairs");
    for (int i = 1; i < n; ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance) << "ordered by distance";
  }
}

// A run carries the box thousands of units from the origin, where float spacing exceeds the small gaps
// a landing leaves: casts must still find the tread below or the riser ahead, at the right distance.
TEST(PhysicsCast, OntoATreadOrARiserHitsAtEveryCoordinateARunReaches) {
  struct Row {
    float x;
    float degrees;
    float halfWidth;  // of the surface: its ends' coordinates bound what a cast can resolve
    Vec2 direction;   // down onto a tread or right into a riser
  };
  const Vec2 down{0, -1}, right{1, 0};
  const Row rows[] = {
      {0, 0, 4, down},      {16, 0, 4, down},     {100, 0, 4, down},  {1000, 0, 4, down},  {10000, 0, 4, down},
      {0, 25, 4, down},     {16, 25, 4, down},    {100, 25, 4, down}, {1000, 25, 4, down}, {10000, 25, 4, down},
      {100, -8, 4, down},   {1000, 40, 4, down},  {10000, -3, 4, down},
      {0, 0, 20, down},     {0, 25, 20, down},    {100, 0, 20, down}, {10000, 0, 20, down},
      {16, 0, 2, right},    {100, 0, 2, right},   {1000, 10, 2, right}, {10000, -20, 2, right},
  };
  const float gaps[] = {0.3f, 0.01f, 0.002f, 0.0005f};
  constexpr int kTrials = 60;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "x " << r.x << ", tilted " << r.degrees << ", surface half width "
                                    << r.halfWidth << ", cast " << r.direction.x << "," << r.direction.y);
    PhysicsScene w;
    const Vec2 at{r.x, 0.45f * r.x};  // the staircase climbs about that steeply
    const Vec2 along{-r.direction.y, r.direction.x};
    GameObject& surface = w.scene.CreateObject("surface");
    const Vec2 ends[] = {at - r.halfWidth * along, at + r.halfWidth * along};
    surface.AddComponent<EdgeCollider>().SetPoints(ends);
    GameObject& box = w.Box("box", at - 2 * r.direction, BodyType::Kinematic);
    box.transform().SetRotation(r.degrees);
    w.scene.Load();
    Rigidbody& rb = *box.GetComponent<Rigidbody>();
    // How far the leading corner lies ahead of the centre, as the engine's own rotation puts it.
    const float a = r.degrees * Mathf::Deg2Rad;
    const double ahead =
        0.5 * (std::fabs(static_cast<double>(std::cos(a))) + std::fabs(static_cast<double>(std::sin(a))));
    int misses = 0, wrong = 0;
    for (float gap : gaps)
      for (int k = 0; k < kTrials; ++k) {
        const float slide = 0.0137f * static_cast<float>(k);
        const float g = gap * (1 + 0.011f * static_cast<float>(k));
        const Vec2 centre = at + slide * along - static_cast<float>(ahead + g) * r.direction;
        box.transform().SetPosition({centre.x, centre.y, 0});
        // What is left between the corner and the surface once the centre is rounded to floats.
        const double expected = static_cast<double>(at.x - centre.x) * r.direction.x +
                                static_cast<double>(at.y - centre.y) * r.direction.y - ahead;
        CastHit hits[16];
        const int n = rb.Cast(r.direction, ContactFilter{}, hits, static_cast<float>(expected) + 0.01f);
        if (n == 0) {
          ++misses;
          continue;
        }
        const float onSurface = Dot(hits[0].point - at, r.direction);
        if (std::fabs(hits[0].distance - expected) > 2e-5 || Dot(hits[0].normal, r.direction) > -0.9999f ||
            std::fabs(onSurface) > 1e-5f + 2 * test::FloatSpacing(std::max(std::fabs(at.x), std::fabs(at.y))))
          ++wrong;
      }
    EXPECT_EQ(misses, 0) << "of " << kTrials * 4 << " casts found nothing";
    EXPECT_EQ(wrong, 0) << "of " << kTrials * 4 << " hits were at the wrong distance or facing the wrong way";
  }
}

TEST(PhysicsCast, TouchingAtTheStartIsAHitAtDistanceZero) {
  PhysicsScene w;
  w.Stairs(1);
  GameObject& box = w.Box("box", {-1, 0.5f}, BodyType::Kinematic);  // resting exactly on the floor
  w.scene.Load();
  CastHit hits[16];
  int n = box.GetComponent<Rigidbody>()->Cast({0, -1}, ContactFilter{}, hits, 0.1f);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(hits[0].distance, 0, 1e-5f);
  EXPECT_NEAR(hits[0].normal.y, 1, 1e-4f);
}

TEST(PhysicsCast, BodyCastIgnoresTriggersUnlessAskedAndHonoursTheLayerMask) {
  PhysicsScene w;
  w.scene.layers().Define(8, "Coin");
  w.Stairs(1);
  GameObject& coin = w.Box("coin", {-0.2f, 0.5f}, BodyType::Kinematic, {0.2f, 0.2f});
  coin.GetComponent<BoxCollider>()->SetTrigger(true);
  coin.SetLayer(8);
  GameObject& box = w.Box("box", {-1.5f, 0.51f}, BodyType::Kinematic);
  w.scene.Load();
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  CastHit hits[16];

  ContactFilter solidOnly;
  ASSERT_EQ(rb.Cast({1, 0}, solidOnly, hits, 2), 1);
  EXPECT_EQ(hits[0].collider->gameObject().name(), "stairs");
  EXPECT_NEAR(hits[0].distance, 1.0f, 1e-4f);

  ContactFilter withTriggers;
  withTriggers.useTriggers = true;
  ASSERT_EQ(rb.Cast({1, 0}, withTriggers, hits, 2), 2);
  EXPECT_EQ(hits[0].collider->gameObject().name(), "coin");
  EXPECT_NEAR(hits[0].distance, 0.7f, 1e-4f);

  ContactFilter coinsMasked = withTriggers;
  coinsMasked.SetLayerMask(~(1u << 8));
  ASSERT_EQ(rb.Cast({1, 0}, coinsMasked, hits, 2), 1);
  EXPECT_EQ(hits[0].collider->gameObject().name(), "stairs");
}

TEST(PhysicsCast, ResultsStopAtTheCallersBuffer) {
  PhysicsScene w;
  for (int i = 0; i < 5; ++i) w.Box("wall" + std::to_string(i), {2.0f + i, 0}, BodyType::Static, {0.5f, 3});
  GameObject& box = w.Box("box", {0, 0}, BodyType::Kinematic);
  w.scene.Load();
  CastHit hits[3];
  ASSERT_EQ(box.GetComponent<Rigidbody>()->Cast({1, 0}, ContactFilter{}, hits, 10), 3);
  EXPECT_EQ(hits[0].collider->gameObject().name(), "wall0");
  EXPECT_EQ(hits[2].collider->gameObject().name(), "wall2");
  EXPECT_NEAR(hits[0].distance, 1.25f, 1e-4f);
}

TEST(PhysicsCast, RayAndCircleCastsGiveTheFirstHitWithinTheirLengthAndMask) {
  PhysicsScene w;
  w.scene.layers().Define(9, "Obstacle");
  w.Stairs(2);
  GameObject& block = w.Box("block", {-1, 3}, BodyType::Static);
  block.SetLayer(9);
  w.scene.Load();

  CastHit ray = w.world.Raycast({-1, 10}, {0, -1});
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray.collider->gameObject().name(), "block");
  EXPECT_NEAR(ray.distance, 6.5f, 1e-4f);
  EXPECT_NEAR(ray.normal.y, 1, 1e-5f);

  CastHit masked = w.world.Raycast({-1, 10}, {0, -1}, kUnlimited, ~(1u << 9));
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked.collider->gameObject().name(), "stairs");
  EXPECT_NEAR(masked.distance, 10.0f, 1e-4f);
  EXPECT_FALSE(w.world.Raycast({-1, 10}, {0, -1}, 6.4f)) << "beyond its length";

  CastHit circle = w.world.CircleCast({1, 5}, 0.25f, {0, -1}, kUnlimited, ~(1u << 9));
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle.distance, 5 - 1 - 0.25f, 1e-4f);
  EXPECT_NEAR(circle.point.y, 1, 1e-4f);
  EXPECT_FALSE(w.world.CircleCast({1, 5}, 0.25f, {0, -1}, 3.7f, ~(1u << 9)));
  EXPECT_FALSE(w.world.CircleCast({-1, 100}, 0.25f, {0, 1})) << "nothing above";
}

TEST(PhysicsCast, ACircleCastFindsTheNearestShapeWhateverOrderTheyWereMadeIn) {
  // Boxes in the circle's way at about 1.4, 2.4 and 3.4 along it, a tall one further on, and one just
  // beside the path: made in every order, the nearest is always the one found.
  struct Block {
    const char* name;
    Vec2 pos, size;
  };
  const Block blocks[] = {{"near", {1.5f, 0}, {0.2f, 0.2f}},
                          {"mid", {2.5f, 0}, {0.2f, 0.2f}},
                          {"far", {3.5f, 0}, {0.2f, 0.2f}},
                          {"beside", {0.8f, 0.4f}, {0.2f, 0.2f}},
                          {"tall", {4.4f, 0}, {0.2f, 6}}};
  int order[] = {0, 1, 2, 3, 4};
  do {
    PhysicsScene w;
    for (int i : order) w.Box(blocks[i].name, blocks[i].pos, BodyType::Static, blocks[i].size);
    w.scene.Load();
    CastHit hit = w.world.CircleCast({0, 0}, 0.25f, {1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name(), "near");
    EXPECT_NEAR(hit.distance, 1.4f - 0.25f, 1e-4f);
    CastHit short_ = w.world.CircleCast({0, 0}, 0.25f, {1, 0}, 1.0f);
    EXPECT_FALSE(short_) << "within its length only";
  } while (std::next_permutation(std::begin(order), std::end(order)));
}

// A cast of unlimited length finds the nearest floor at its true distance at any depth it reaches, near
// the origin or far from it.
TEST(PhysicsCast, AnUnlimitedCircleCastFindsTheNearestFloorAtAnyDepth) {
  struct Case {
    Vec2 origin;
    float depth;   // the floor's top below the origin
    float second;  // a second, wider floor further down (0: none)
  };
  const Case cases[] = {{{0, 0}, 0.5f, 0},     {{0, 0}, 3.9f, 4.3f},  {{0, 0}, 4.25f, 0},   {{0, 0}, 4.26f, 0},
                        {{0, 0}, 30, 64.1f},   {{0, 0}, 64.24f, 0},   {{0, 0}, 64.3f, 900}, {{0, 0}, 1500, 0},
                        {{0, 0}, 9990, 0},     {{5000, 300}, 12, 80}, {{5000, 300}, 4.25f, 0}};
  constexpr float kRadius = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "origin " << c.origin.x << "," << c.origin.y << " depth " << c.depth);
    PhysicsScene w;
    w.Box("floor", {c.origin.x, c.origin.y - c.depth - 0.1f}, BodyType::Static, {1, 0.2f});
    if (c.second > 0) w.Box("second", {c.origin.x, c.origin.y - c.second - 0.1f}, BodyType::Static, {20, 0.2f});
    w.scene.Load();
    CastHit hit = w.world.CircleCast(c.origin, kRadius, {0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name(), "floor");
    EXPECT_NEAR(hit.distance, c.depth - kRadius, 2e-3f);
    EXPECT_FALSE(w.world.CircleCast(c.origin, kRadius, {0, -1}, c.depth - kRadius - 0.05f)) << "within its length";
  }
  PhysicsScene w;
  w.Box("beyond", {0, -10010}, BodyType::Static, {1, 0.2f});
  w.scene.Load();
  EXPECT_FALSE(w.world.CircleCast({0, 0}, kRadius, {0, -1})) << "an unlimited cast reaches 10,000 units";
}

TEST(PhysicsCast, PolygonsAndCirclesAreHitAtTheirSurfaces) {
  PhysicsScene w;
  GameObject& ramp = w.scene.CreateObject("ramp");
  ramp.transform().SetPosition({4, 0, 0});
  ramp.transform().SetLocalScale({2, 2, 1});
  const Vec2 triangle[] = {{0, 0}, {1, 0}, {0, 1}};  // hypotenuse from (1, 0) to (0, 1), scaled by 2
  ramp.AddComponent<PolygonCollider>().SetPoints(triangle);
  GameObject& ball = w.scene.CreateObject("ball");
  ball.transform().SetPosition({-4, 0.5f, 0});
  ball.AddComponent<CircleCollider>().radius = 0.5f;
  w.scene.Load();

  CastHit ray = w.world.Raycast({4.5f, 10}, {0, -1});
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray.point.y, 1.5f, 1e-4f) << "the hypotenuse at x = 4.5";
  EXPECT_NEAR(ray.normal.x, std::sqrt(0.5f), 1e-4f);

  CastHit left = w.world.Raycast({0, 0.5f}, {-1, 0});
  ASSERT_TRUE(left);
  EXPECT_EQ(left.collider->gameObject().name(), "ball");
  EXPECT_NEAR(left.distance, 3.5f, 1e-4f);

  CastHit circle = w.world.CircleCast({0, 0.5f}, 0.25f, {-1, 0});
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle.distance, 3.25f, 1e-4f);
  EXPECT_NEAR(circle.normal.x, 1, 1e-4f);
}

TEST(PhysicsCast, ABoxScaledDownToASliverHasNoShapeUntilItGrowsAgain) {
  // Box2D welds corners closer than half its slop; a box squeezed that thin must not reach it.
  PhysicsScene w;
  GameObject& bar = w.scene.CreateObject("bar");
  bar.transform().SetPosition({0, 0, 0});
  bar.transform().SetLocalScale({1e-4f, 1, 1});
  BoxCollider& box = bar.AddComponent<BoxCollider>();
  box.size = {1, 0.06f};
  w.scene.Load();
  EXPECT_FALSE(w.world.Raycast({0, 1}, {0, -1}, 2)) << "a sliver is no shape";
  bar.transform().SetLocalScale({0.5f, 1, 1});
  CastHit hit = w.world.Raycast({0, 1}, {0, -1}, 2);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.y, 0.03f, 1e-4f);
}

// Casts come several to a frame with no step between them: each sees every change made since the last,
// however it was made, and nothing else.
TEST(PhysicsCast, ACastSeesEveryChangeMadeSinceTheLastCast) {
  struct Row {
    const char* what;
    std::function<void(test::PhysicsScene&, GameObject& holder, GameObject& part)> change;
    float distance;  // of the circle cast along +x from (0, y); < 0: no hit
    float y = 0;
  };
  // The part: a 0.5 x 0.5 box at local (1, 0) on a kinematic holder at (2, 0), so its left face is at x = 2.75.
  const float r = 0.25f;
  const Row rows[] = {
      {"nothing changed", [](auto&, auto&, auto&) {}, 2.75f - r},
      {"the holder moved", [](auto&, GameObject& h, auto&) { h.transform().SetPosition({3, 0, 0}); }, 3.75f - r},
      {"the part slid on its holder", [](auto&, auto&, GameObject& p) { p.transform().SetLocalPosition({0.5f, 0, 0}); },
       2.25f - r},
      {"the part stretched on its holder", [](auto&, auto&, GameObject& p) { p.transform().SetLocalScale({4, 1, 1}); },
       2.0f - r},
      {"the part grew up into a path high above where it was",
       [](auto&, auto&, GameObject& p) { p.transform().SetLocalScale({1, 10, 1}); }, 2.75f - r, 2},
      {"the part moved off its holder to another object, which then moved",
       [](test::PhysicsScene& w, auto&, GameObject& p) {
         GameObject& other = w.scene.CreateObject("other");
         p.transform().SetParent(&other.transform());  // keeps its place: x = 2.75 - 1
         other.transform().SetPosition({-1, 0, 0});
       },
       1.75f - r},
      {"then the holder moved without it",
       [](test::PhysicsScene& w, GameObject& h, GameObject& p) {
         GameObject& other = w.scene.CreateObject("other");
         p.transform().SetParent(&other.transform());
         h.transform().SetPosition({5, 0, 0});
       },
       2.75f - r},
      {"the part switched to a layer the cast ignores", [](auto&, auto&, GameObject& p) { p.SetLayer(9); }, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::PhysicsScene w;
    w.scene.layers().Define(9, "Ignored");
    GameObject& holder = w.scene.CreateObject("holder");
    holder.transform().SetPosition({2, 0, 0});
    holder.AddComponent<Rigidbody>(BodyType::Kinematic);
    GameObject& part = w.scene.CreateObject("part", &holder);
    part.transform().SetLocalPosition({1, 0, 0});
    part.AddComponent<BoxCollider>().size = {0.5f, 0.5f};
    w.Step();
    EXPECT_EQ(static_cast<bool>(w.world.CircleCast({0, row.y}, r, {1, 0}, 10, ~(1u << 9))), row.y == 0);
    row.change(w, holder, part);
    CastHit hit = w.world.CircleCast({0, row.y}, r, {1, 0}, 10, ~(1u << 9));
    if (row.distance < 0) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, row.distance, 1e-4f);
  }
}

// A copy of a template whose root carries the collider is found where the copy stands, and follows it.
TEST(PhysicsCast, ACopyIsFoundWhereItStandsNotWhereItsTemplateDoes) {
  test::PhysicsScene w;
  GameObject& tmpl = w.Box("template", {2, 0}, BodyType::Kinematic, {0.5f, 0.5f});
  w.Step();
  ASSERT_TRUE(w.world.Raycast({0, 0}, {1, 0}, 10));
  tmpl.SetActive(false);
  GameObject& copy = w.scene.Instantiate(tmpl, {4, 0, 0});
  CastHit hit = w.world.Raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->gameObject(), &copy);
  EXPECT_NEAR(hit.distance, 3.75f, 1e-4f);
  copy.transform().SetPosition({6, 0, 0});
  hit = w.world.Raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.distance, 5.75f, 1e-4f);
}

// The exact sweep of a circle gives what the general sweep gives, for every kind of shape, turned any
// way, near the origin and as far out as a run goes; casts that only graze a shape may go either way.
TEST(PhysicsCast, ACircleSweptExactlyMeetsShapesWhereTheGeneralSweepDoes) {
  std::mt19937 rng(12345);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  int compared = 0, hits = 0, grazing = 0;
  for (float far : {0.0f, 1000.0f, 10000.0f}) {
    for (int i = 0; i < 1500; ++i) {
      b2PolygonShape box, tri;
      b2EdgeShape edge;
      b2CircleShape ball;
      box.SetAsBox(uni(0.05f, 2), uni(0.05f, 2));
      const b2Vec2 t3[] = {{0, 0}, {uni(0.3f, 2), 0}, {uni(-1, 1), uni(0.3f, 2)}};
      tri.Set(t3, 3);
      edge.SetTwoSided({uni(-2, 0), uni(-1, 1)}, {uni(0, 2), uni(-1, 1)});
      ball.m_radius = uni(0.05f, 1);
      const b2Shape* shapes[] = {&box, &tri, &edge, &ball};
      const b2Shape* shape = shapes[i % 4];
      const b2Transform world(b2Vec2(far + uni(-3, 3), far * 0.5f + uni(-3, 3)), b2Rot(uni(-3.2f, 3.2f)));
      const b2Vec2 origin(far + uni(-5, 5), far * 0.5f + uni(-5, 5));
      // Mostly towards the shape, some wide of it or away.
      const b2Vec2 to = world.p - origin;
      const float angle = std::atan2(to.y, to.x) + uni(-0.8f, 0.8f) + (i % 7 == 0 ? 3.14159f : 0.0f);
      const float radius = uni(0.02f, 0.6f), length = uni(0.5f, 12);
      const b2Vec2 dir(std::cos(angle), std::sin(angle));
      b2CircleShape circle;
      circle.m_radius = radius;
      CastHit exact, general;
      const bool e = PhysicsWorldImpl::CircleTimeOfImpact(radius, origin, shape, 0, world, dir, length, exact);
      const bool g = PhysicsWorldImpl::TimeOfImpact(&circle, 0, b2Transform(origin, b2Rot(0)), shape, 0, world, dir,
                                                     length, general);
      ++compared;
      if (e != g) {
        // Only a cast that grazes the shape, or ends right at it, may differ: a hair wider or longer hits.
        CastHit wider;
        b2CircleShape fat = circle;
        fat.m_radius = radius * 1.001f + 1e-4f;
        const bool graze = PhysicsWorldImpl::TimeOfImpact(&fat, 0, b2Transform(origin, b2Rot(0)), shape, 0, world,
                                                          dir, length * 1.001f + 1e-3f, wider);
        circle.m_radius = radius * 0.999f - 1e-4f;
        const bool narrow = PhysicsWorldImpl::TimeOfImpact(&circle, 0, b2Transform(origin, b2Rot(0)), shape, 0,
                                                           world, dir, length * 0.999f - 1e-3f, wider);
        EXPECT_TRUE(graze && !narrow) << "far " << far << " case " << i << ": exact " << e << " general " << g;
        ++grazing;
        continue;
      }
      if (!e) continue;
      ++hits;
      const float tol = 2e-4f * std::max(1.0f, far / 1000);
      EXPECT_NEAR(exact.distance, general.distance, tol) << "far " << far << " case " << i;
      EXPECT_NEAR(exact.point.x, general.point.x, 2 * tol) << "far " << far << " case " << i;
      EXPECT_NEAR(exact.point.y, general.point.y, 2 * tol) << "far " << far << " case " << i;
      EXPECT_NEAR(exact.normal.x, general.normal.x, 2e-3f) << "far " << far << " case " << i;
      EXPECT_NEAR(exact.normal.y, general.normal.y, 2e-3f) << "far " << far << " case " << i;
    }
  }
  EXPECT_GT(hits, compared / 5) << "enough of the casts meet their shape";
  EXPECT_LT(grazing, compared / 100);
}

// ---- Bodies and transforms -----------------------------------------------------------------------

// A box's shape is made without the engine's hull search, so it must come out exactly as the engine
// would make it: boxes of every size and turn, mirrored or not, near the origin and far from it.
TEST(PhysicsShapes, ABoxIsTheShapeTheEngineWouldMakeOfItsCornersToTheBit) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < 4000; ++i) {
    const float w = 0.01f + 3 * unit(rng), h = 0.01f + 3 * unit(rng);
    const float turn = i % 8 == 0 ? 90.0f * static_cast<float>(i % 5) : 360 * unit(rng);  // square turns too
    const float far = i % 3 == 0 ? 10000.0f : 0.0f;
    const b2Vec2 centre(far + 40 * unit(rng) - 20, 40 * unit(rng) - 20);
    const bool mirrored = i % 2 == 1;
    const b2Rot r(turn * Mathf::Deg2Rad);
    b2Vec2 v[4];
    const b2Vec2 local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    for (int k = 0; k < 4; ++k) {
      b2Vec2 p = local[k];
      if (mirrored) p.x = -p.x;
      v[k] = centre + b2Mul(r, p);
    }
    b2PolygonShape engine, ours;
    engine.Set(v, 4);
    PhysicsWorldImpl::SetQuad(ours, v);
    ASSERT_EQ(ours.m_count, engine.m_count) << "box " << i;
    for (int k = 0; k < engine.m_count; ++k) {
      ASSERT_EQ(ours.m_vertices[k].x, engine.m_vertices[k].x) << "box " << i << " corner " << k;
      ASSERT_EQ(ours.m_vertices[k].y, engine.m_vertices[k].y) << "box " << i << " corner " << k;
      ASSERT_EQ(ours.m_normals[k].x, engine.m_normals[k].x) << "box " << i << " normal " << k;
      ASSERT_EQ(ours.m_normals[k].y, engine.m_normals[k].y) << "box " << i << " normal " << k;
    }
    ASSERT_EQ(ours.m_centroid.x, engine.m_centroid.x) << "box " << i;
    ASSERT_EQ(ours.m_centroid.y, engine.m_centroid.y) << "box " << i;
    ASSERT_EQ(ours.m_radius, engine.m_radius);
  }
}

TEST(PhysicsBody, TransformMovesTheBodyAndTheBodysMotionShowsInTheTransform) {
  PhysicsScene w;
  w.Stairs(1);
  GameObject& box = w.Box("box", {-1, 3}, BodyType::Dynamic);
  w.Step(100);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f) << "fell and rests on the flat";
  EXPECT_NEAR(box.transform().position().x, -1, 1e-3f);

  box.transform().SetPosition({1, 4, 0});  // teleport above the tread
  box.transform().SetRotation(30);
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  CastHit ray = w.world.Raycast({1, 10}, {0, -1});
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray.collider->gameObject().name(), "box");
  EXPECT_NEAR(rb.position().x, 1, 1e-5f);
  EXPECT_NEAR(rb.rotation(), 30, 1e-3f);
  w.Step(150);
  EXPECT_NEAR(box.transform().position().y, 1.5f, 0.03f);
}

// A kinematic body moved by its transform is no motion of its own for the engine to solve, so it may
// sleep; a resting body it is moved against must still wake and give way, whether they touched before
// the move or the move brings them together.
TEST(PhysicsBody, AKinematicBodyMovedByItsTransformPushesABodyAtRest) {
  for (const float gap : {0.0f, 0.3f}) {
    SCOPED_TRACE(testing::Message() << "gap " << gap);
    PhysicsScene w;
    w.Box("floor", {0, -0.5f}, BodyType::Static, {20, 1});
    GameObject& crate = w.Box("crate", {0, 0.5f}, BodyType::Dynamic);
    GameObject& pusher = w.Box("pusher", {-1 - gap, 0.5f}, BodyType::Kinematic);
    w.Step(150);  // three seconds: the crate has settled and sleeps
    const float rest = crate.transform().position().x;
    EXPECT_NEAR(rest, 0, 0.05f);
    for (int i = 0; i < 60; ++i) {
      pusher.transform().Translate({0.02f, 0, 0});
      w.Step();
    }
    // The pusher went 1.2 to the right; the crate ahead of it goes along, less whatever gap there was.
    EXPECT_GT(crate.transform().position().x, rest + 1.2f - gap - 0.1f);
    EXPECT_GT(crate.transform().position().x, pusher.transform().position().x + 0.9f) << "never inside the pusher";
  }
  // Set once into a sleeping body, and not moved again: the body still gives way.
  PhysicsScene w;
  w.Box("floor", {0, -0.5f}, BodyType::Static, {20, 1});
  GameObject& crate = w.Box("crate", {0, 0.5f}, BodyType::Dynamic);
  GameObject& pusher = w.Box("pusher", {-3, 0.5f}, BodyType::Kinematic);
  w.Step(150);
  pusher.transform().SetPosition({-0.7f, 0.5f, 0});  // 0.3 into the crate
  w.Step(30);
  EXPECT_GT(crate.transform().position().x, 0.25f) << "pushed out of the pusher";
}

TEST(PhysicsBody, KinematicSwitchImpulsesAndTorque) {
  PhysicsScene w;
  w.world.SetGravity({0, 0});
  GameObject& box = w.Box("box", {0, 0}, BodyType::Kinematic);
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  w.Step();
  rb.AddForce({1, 0}, ForceMode::Impulse);
  w.Step();
  EXPECT_EQ(rb.velocity(), (Vec2{0, 0})) << "a kinematic body takes no impulse";

  rb.SetKinematic(false);
  EXPECT_FALSE(rb.isKinematic());
  rb.AddForce({2, 0}, ForceMode::Impulse);  // mass 1 (1x1 box, density 1)
  EXPECT_NEAR(rb.velocity().x, 2, 1e-4f);
  EXPECT_NEAR(rb.speed(), 2, 1e-4f);
  rb.AddTorque(1);  // over the next step only
  w.Step();
  float spin = rb.angularVelocity();
  EXPECT_GT(spin, 0);
  w.Step();
  EXPECT_NEAR(rb.angularVelocity(), spin, std::fabs(spin) * 0.01f) << "the torque lasted one step";
  EXPECT_GT(box.transform().rotation(), 0);
  EXPECT_GT(box.transform().position().x, 0.05f);

  rb.SetCenterOfMass({0.25f, 0});
  EXPECT_NEAR(rb.centerOfMass().x, 0.25f, 1e-6f);
  EXPECT_NEAR(rb.mass(), 1, 1e-4f);
}

TEST(PhysicsBody, AnImpulseRightAfterSwitchingOnUsesTheCollidersMass) {
  // As a thrown coin: made dynamic while switched off, switched on, and thrown at once.
  PhysicsScene w;
  w.world.SetGravity({0, 0});
  GameObject& coin = w.Box("coin", {0, 0}, BodyType::Kinematic, {0.5f, 0.5f});  // mass 0.25
  w.Step();
  coin.SetActive(false);
  Rigidbody& rb = *coin.GetComponent<Rigidbody>();
  rb.SetKinematic(false);
  coin.SetActive(true);
  rb.AddForce({1, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb.mass(), 0.25f, 1e-5f);
  EXPECT_NEAR(rb.velocity().x, 4, 1e-4f);
  w.Step(10);
  EXPECT_NEAR(coin.transform().position().x, 4 * 0.2f, 1e-3f);
}

// ---- Contact reports ------------------------------------------------------------------------------

TEST(PhysicsContacts, KinematicAgainstStaticBeginsStaysAndEndsOnBothSides) {
  PhysicsScene w;
  Log log;
  EdgeCollider& stairs = w.Stairs(1);
  stairs.gameObject().AddComponent<ContactLog>().log = &log;
  GameObject& box = w.Box("box", {-1, 1.5f}, BodyType::Kinematic);
  box.AddComponent<ContactLog>().log = &log;
  Rigidbody& rb = *box.GetComponent<Rigidbody>();
  w.Step(2);
  EXPECT_TRUE(log.empty()) << "in the air";

  rb.SetPosition({-1, 0.51f});  // as the cast-and-move step leaves it: 0.01 above the floor
  w.Step();
  ASSERT_EQ(log, (Log{"stairs.CollisionEnter:box", "box.CollisionEnter:stairs"}));
  const Collision& c = box.GetComponent<ContactLog>()->lastCollision;
  ASSERT_GE(c.contactCount(), 1);
  EXPECT_NEAR(c.GetContact(0).normal.y, 1, 1e-5f) << "points from the floor to the box";
  EXPECT_NEAR(c.GetContact(0).point.y, 0.0f, 0.02f);
  EXPECT_EQ(c.otherCollider, box.GetComponent<BoxCollider>());
  EXPECT_EQ(c.collider, &stairs);
  EXPECT_EQ(stairs.gameObject().GetComponent<ContactLog>()->lastCollision.GetContact(0).normal.y, -1.0f);

  log.clear();
  w.Step(3);
  EXPECT_EQ(box.GetComponent<ContactLog>()->stays, 3);
  EXPECT_EQ(stairs.gameObject().GetComponent<ContactLog>()->stays, 3);

  log.clear();
  rb.SetPosition({-1, 0.7f});
  w.Step();
  EXPECT_EQ(log, (Log{"stairs.CollisionExit:box", "box.CollisionExit:stairs"}));
}

// A kinematic body that meets a single layer finds what is on it without the broad phase while each
// collider there is one shape, and through the broad phase when one has several: the same reports in
// the same order either way, and nothing from the layers it does not meet.
TEST(PhysicsContacts, ABodyMeetingOneLayerHearsEveryColliderOnItAndNothingElse) {
  for (const bool railHasTwoSegments : {false, true}) {
    SCOPED_TRACE(railHasTwoSegments ? "a rail of two segments" : "a rail of one segment");
    PhysicsScene w;
    w.scene.layers().Define(8, "Player");
    w.scene.layers().Define(13, "Blade");
    for (int l = 0; l < 32; ++l) w.world.SetLayerCollision(13, l, l == 8);
    Log log;
    w.Stairs(2);  // the blade runs half sunk into the tread and through the riser at x = 0
    GameObject& blade = w.Box("blade", {-1.5f, 0}, BodyType::Kinematic, {0.3f, 0.3f});
    blade.SetLayer(13);
    blade.AddComponent<ContactLog>().log = &log;
    GameObject& target = w.Box("target", {1.2f, 0.1f}, BodyType::Kinematic, {0.3f, 0.3f});
    target.SetLayer(8);
    GameObject& rail = w.scene.CreateObject("rail");
    rail.SetLayer(8);
    std::vector<Vec2> railPoints{{-1.0f, -0.1f}, {-0.6f, -0.1f}};
    if (railHasTwoSegments) railPoints.push_back({-0.2f, -0.1f});
    rail.AddComponent<EdgeCollider>().SetPoints(railPoints);
    w.Step();
    for (int i = 0; i < 60; ++i) {
      blade.transform().Translate({0.05f, 0, 0});
      w.Step();
    }
    for (const std::string& line : log) EXPECT_EQ(line.find("stairs"), std::string::npos) << line;
    const auto first = [&](const std::string& what) { return std::find(log.begin(), log.end(), what) - log.begin(); };
    ASSERT_LT(first("blade.CollisionEnter:rail"), static_cast<long>(log.size()));
    ASSERT_LT(first("blade.CollisionExit:rail"), static_cast<long>(log.size()));
    ASSERT_LT(first("blade.CollisionEnter:target"), static_cast<long>(log.size()));
    EXPECT_LT(first("blade.CollisionEnter:rail"), first("blade.CollisionExit:rail"));
    EXPECT_LT(first("blade.CollisionExit:rail"), first("blade.CollisionEnter:target"));
    EXPECT_EQ(blade.GetComponent<ContactLog>()->lastCollision.gameObject, &target) << "still against the target";
  }
}

// Pairs that no handler on either side would hear are not made at all: one side listening is enough.
TEST(PhysicsContacts, OneSideListeningHearsEveryReportOfThePair) {
  struct Case {
    const char* name;
    BodyType type;
    bool stairsListen;
  } cases[] = {{"kinematic box, stairs listen", BodyType::Kinematic, true},
               {"kinematic box listens", BodyType::Kinematic, false},
               {"dynamic box, stairs listen", BodyType::Dynamic, true},
               {"dynamic box listens", BodyType::Dynamic, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene w;
    EdgeCollider& stairs = w.Stairs(1);
    GameObject& box = w.Box("box", {-1, 1.5f}, c.type);
    ContactLog& ear = (c.stairsListen ? stairs.gameObject() : box).AddComponent<ContactLog>();
    Rigidbody& rb = *box.GetComponent<Rigidbody>();
    w.Step(2);
    if (c.type == BodyType::Kinematic) rb.SetPosition({-1, 0.51f});
    w.Step(c.type == BodyType::Kinematic ? 4 : 60);
    EXPECT_EQ(ear.enters, 1);
    EXPECT_GE(ear.stays, 3);
    rb.SetPosition({-1, 3});
    rb.SetVelocity({0, 0});
    w.Step();
    EXPECT_EQ(ear.exits, 1);
  }
}

TEST(PhysicsContacts, DynamicLandingReportsEnterWithTheRelativeVelocityOfTheImpact) {
  PhysicsScene w;
  Log log;
  w.Stairs(1);
  GameObject& box = w.Box("box", {-1, 2}, BodyType::Dynamic);
  ContactLog& cl = box.AddComponent<ContactLog>();
  cl.log = &log;
  w.Step(60);
  ASSERT_EQ(cl.enters, 1) << "one report per collider pair, however many segments touch";
  EXPECT_GT(cl.enterCollision.relativeVelocity.y, 3) << "the floor comes up at the falling box";
  EXPECT_GT(cl.stays, 10);
}

TEST(PhysicsContacts, TriggersEnterStayAndExitForKinematicAndDynamicVisitors) {
  for (BodyType visitorType : {BodyType::Kinematic, BodyType::Dynamic}) {
    SCOPED_TRACE(visitorType == BodyType::Kinematic ? "kinematic visitor" : "dynamic visitor");
    PhysicsScene w;
    w.world.SetGravity({0, 0});
    Log log;
    GameObject& coin = w.Box("coin", {0, 0}, BodyType::Kinematic, {0.4f, 0.4f});
    coin.GetComponent<BoxCollider>()->SetTrigger(true);
    coin.AddComponent<ContactLog>().log = &log;
    GameObject& box = w.Box("box", {-2, 0}, visitorType);
    box.AddComponent<ContactLog>().log = &log;
    Rigidbody& rb = *box.GetComponent<Rigidbody>();
    w.Step();
    EXPECT_TRUE(log.empty());
    rb.SetPosition({-0.5f, 0});  // overlapping the coin's edge
    w.Step();
    EXPECT_EQ(log, (Log{"coin.TriggerEnter:box", "box.TriggerEnter:coin"}));
    log.clear();
    w.Step();
    EXPECT_EQ(log, (Log{"coin.TriggerStay:box", "box.TriggerStay:coin"}));
    log.clear();
    rb.SetPosition({2, 0});
    w.Step(2);
    EXPECT_EQ(log, (Log{"coin.TriggerExit:box", "box.TriggerExit:coin"}));
  }
}

TEST(PhysicsContacts, SwitchingAColliderOffOrDeactivatingItsObjectEndsTheContact) {
  for (bool deactivate : {false, true}) {
    SCOPED_TRACE(deactivate ? "object deactivated" : "collider switched off");
    PhysicsScene w;
    Log log;
    w.Stairs(1).gameObject().AddComponent<ContactLog>().log = &log;
    GameObject& box = w.Box("box", {-1, 0.51f}, BodyType::Kinematic);
    w.Step(2);
    ASSERT_EQ(log, (Log{"stairs.CollisionEnter:box", "stairs.CollisionStay:box"}));
    log.clear();
    if (deactivate)
      box.SetActive(false);
    else
      box.GetComponent<BoxCollider>()->SetEnabled(false);
    w.Step(2);
    EXPECT_EQ(log, (Log{"stairs.CollisionExit:box"}));
    log.clear();
    if (deactivate)
      box.SetActive(true);
    else
      box.GetComponent<BoxCollider>()->SetEnabled(true);
    w.Step();
    EXPECT_EQ(log, (Log{"stairs.CollisionEnter:box"}));
  }
}

TEST(PhysicsContacts, ReplacingTheEdgePointsKeepsTouchingPairsGoing) {
  PhysicsScene w;
  Log log;
  EdgeCollider& stairs = w.Stairs(2);
  GameObject& crate = w.Box("crate", {-1.5f, 0.6f}, BodyType::Dynamic, {0.5f, 0.5f});
  crate.AddComponent<ContactLog>().log = &log;
  GameObject& box = w.Box("box", {1, 1.51f}, BodyType::Kinematic);
  box.AddComponent<ContactLog>().log = &log;
  w.Step(50);
  ASSERT_EQ(crate.GetComponent<ContactLog>()->enters, 1);
  ASSERT_EQ(box.GetComponent<ContactLog>()->enters, 1);

  // The generator hands over a longer staircase (one more stair), in the collider's local space.
  std::vector<Vec2> pts(stairs.points().begin(), stairs.points().end());
  Vec2 last = pts.back();
  pts.push_back(last + Vec2{0, 1});
  pts.push_back(last + Vec2{2, 1});
  stairs.SetPoints(pts);
  ASSERT_EQ(stairs.points().size(), pts.size());
  log.clear();
  w.Step(20);
  for (const std::string& line : log) EXPECT_EQ(line.find("Exit"), std::string::npos) << line;
  EXPECT_EQ(crate.GetComponent<ContactLog>()->enters, 1);
  EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.03f) << "still standing on the flat";
  CastHit ray = w.world.Raycast({last.x + 1, 10}, {0, -1});
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray.point.y, last.y + 1, 1e-4f) << "the new tread is solid";
}

// Handlers the scene cannot name from outside (private, or overloaded) still count as the class's own.
class PrivateEar : public Behaviour<PrivateEar> {
 public:
  int heard = 0;

 private:
  void OnCollisionEnter(const Collision&) override { ++heard; }
};
class OverloadedEar : public Behaviour<OverloadedEar> {
 public:
  int heard = 0;
  void OnTriggerEnter(Collider&) override { ++heard; }
  void OnTriggerEnter(int) {}
};

TEST(PhysicsContacts, HandlersOutOfTheScenesReachStillHearTheirReports) {
  PhysicsScene w;
  w.Stairs(1);
  GameObject& crate = w.Box("crate", {-1, 1}, BodyType::Dynamic, {0.5f, 0.5f});
  PrivateEar& ear = crate.AddComponent<PrivateEar>();
  GameObject& zone = w.Box("zone", {-1, 0.5f}, BodyType::Kinematic, {1, 1});
  zone.GetComponent<Collider>()->SetTrigger(true);
  OverloadedEar& zoneEar = zone.AddComponent<OverloadedEar>();
  w.Step(60);
  EXPECT_EQ(ear.heard, 1) << "the crate landed once";
  EXPECT_GE(zoneEar.heard, 1) << "the crate fell through the zone";
}

TEST(PhysicsContacts, TrimmedAndGrownEdgesLeaveExactlyTheNewSegmentsSolid) {
  // The segments both lists share are kept as they are; the rest go or come. Rays down onto every tread
  // (and the first flat) tell which are solid.
  PhysicsScene w;
  EdgeCollider& stairs = w.Stairs(4);
  w.Step(1);
  std::vector<Vec2> pts(stairs.points().begin(), stairs.points().end());
  auto solidAt = [&](float x) { return static_cast<bool>(w.world.Raycast({x, 20}, {0, -1})); };
  for (float x : {-1.0f, 1.0f, 3.0f, 5.0f, 7.0f}) EXPECT_TRUE(solidAt(x)) << x;
  EXPECT_FALSE(solidAt(9.0f));
  for (int round = 0; round < 3; ++round) {
    // Drop the first flat (or tread) and its riser, add a riser and a tread at the far end.
    pts.erase(pts.begin(), pts.begin() + 2);
    const Vec2 last = pts.back();
    pts.push_back(last + Vec2{0, 1});
    pts.push_back(last + Vec2{2, 1});
    stairs.SetPoints(pts);
    w.Step(1);
    for (int k = 0; k < 5; ++k) {
      const float x = -1.0f + 2.0f * static_cast<float>(k);
      EXPECT_EQ(solidAt(x), k > round) << "round " << round << ", x " << x;
    }
    EXPECT_TRUE(solidAt(pts.back().x - 1)) << "round " << round << ": the newest tread";
    EXPECT_FALSE(solidAt(pts.back().x + 1));
  }
}

TEST(PhysicsContacts, AColliderOnAChildMovesWithTheBodyAndReportsToBothObjects) {
  PhysicsScene w;
  w.world.SetGravity({0, 0});
  Log log;
  GameObject& wall = w.Box("wall", {3, 0}, BodyType::Static, {1, 4});
  (void)wall;
  GameObject& fist = w.scene.CreateObject("fist");
  fist.AddComponent<Rigidbody>(BodyType::Kinematic);
  fist.AddComponent<ContactLog>().log = &log;
  GameObject& glove = w.scene.CreateObject("glove", &fist);
  glove.AddComponent<BoxCollider>().size = {0.5f, 0.5f};
  glove.AddComponent<ContactLog>().log = &log;
  glove.transform().SetLocalPosition({1, 0, 0});
  w.Step();
  EXPECT_TRUE(log.empty());
  glove.transform().SetLocalPosition({2.26f, 0, 0});  // punches out to 0.01 from the wall
  w.Step();
  EXPECT_EQ(log, (Log{"glove.CollisionEnter:wall", "fist.CollisionEnter:wall"}));
  CastHit ray = w.world.Raycast({0, 0}, {1, 0});
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray.collider->gameObject().name(), "glove");
  EXPECT_NEAR(ray.distance, 2.01f, 1e-4f);
  fist.GetComponent<Rigidbody>()->SetPosition({-2, 0});
  ray = w.world.Raycast({-3, 0}, {1, 0});
  ASSERT_TRUE(ray);
  EXPECT_NEAR(ray.distance, 3 - 0.25f + 0.26f, 1e-4f) << "the glove went along with its body";
}

// A coin that switches itself off when the box enters it, as a collected coin does, and a box that
// switches the staircase off from its landing handler.
class Collect : public Behaviour<Collect> {
 public:
  void OnTriggerEnter(Collider&) override { gameObject().SetActive(false); }
};
class KnockOut : public Behaviour<KnockOut> {
 public:
  GameObject* target = nullptr;
  void OnCollisionEnter(const Collision&) override {
    target->SetActive(false);
    spawned = &scene().CreateObject("spawned");
    spawned->transform().SetPosition({5, 5, 0});
    spawned->AddComponent<BoxCollider>();
  }
  GameObject* spawned = nullptr;
};

TEST(PhysicsContacts, HandlersMaySwitchObjectsOffAndCreateColliders) {
  PhysicsScene w;
  Log log;
  EdgeCollider& stairs = w.Stairs(1);
  GameObject& coin = w.Box("coin", {-1, 0.6f}, BodyType::Kinematic, {0.3f, 0.3f});
  coin.GetComponent<BoxCollider>()->SetTrigger(true);
  coin.AddComponent<Collect>();
  GameObject& box = w.Box("box", {-1, 0.51f}, BodyType::Kinematic);
  box.AddComponent<ContactLog>().log = &log;
  KnockOut& k = box.AddComponent<KnockOut>();
  k.target = &stairs.gameObject();
  w.Step();
  EXPECT_FALSE(coin.activeSelf());
  EXPECT_FALSE(stairs.gameObject().activeSelf());
  // The box saw both begin, then both end, in the order they were switched off.
  EXPECT_EQ(log, (Log{"box.CollisionEnter:stairs", "box.TriggerEnter:coin", "box.CollisionExit:stairs",
                      "box.TriggerExit:coin"}));
  log.clear();
  w.Step(2);
  EXPECT_TRUE(log.empty());
  ASSERT_NE(k.spawned, nullptr);
  CastHit hit = w.world.Raycast({5, 10}, {0, -1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->gameObject().name(), "spawned");
}

#ifndef NDEBUG
// Stepping the world from a contact handler would re-enter the step that is handing the reports out.
class Restepper : public Behaviour<Restepper> {
 public:
  void OnCollisionEnter(const Collision&) override { PhysicsWorld::Of(scene())->FixedStep(0.02f); }
};

TEST(PhysicsContactsDeathTest, SteppingFromAHandlerIsCaught) {
  EXPECT_DEATH(
      {
        PhysicsScene w;
        w.Stairs(1);
        w.Box("box", {-1, 0.51f}, BodyType::Kinematic).AddComponent<Restepper>();
        w.Step();
      },
      "stepped from inside");
}
#endif

// ---- Layers -----------------------------------------------------------------------------------------

TEST(PhysicsLayers, MatrixAndLayerChangesTakeEffectAtOnce) {
  PhysicsScene w;
  constexpr int kPlayer = 8, kObstacle = 9;
  w.scene.layers().Define(kPlayer, "Player");
  w.scene.layers().Define(kObstacle, "Obstacle");
  EXPECT_FALSE(w.world.SetLayerCollision("Player", "NoSuchLayer", false));
  ASSERT_TRUE(w.world.SetLayerCollision("Player", "Obstacle", false));
  EXPECT_FALSE(w.world.GetLayerCollision(kObstacle, kPlayer));
  EXPECT_EQ(w.world.GetLayerCollisionMask(kPlayer), ~(1u << kObstacle));

  Log log;
  GameObject& floor = w.Box("floor", {0, -0.5f}, BodyType::Static, {10, 1});
  floor.SetLayer(kObstacle);
  GameObject& box = w.Box("box", {0, 0.51f}, BodyType::Kinematic);
  box.SetLayer(kPlayer);
  box.AddComponent<ContactLog>().log = &log;
  GameObject& crate = w.Box("crate", {3, 2}, BodyType::Dynamic);
  crate.SetLayer(kPlayer);
  w.Step();
  EXPECT_TRUE(log.empty()) << "Player and Obstacle do not collide";

  floor.SetLayer(0);  // as a layer switch does, from a frame handler
  w.Step();
  EXPECT_EQ(log, (Log{"box.CollisionEnter:floor"}));
  w.Step(60);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f) << "the crate landed on the floor";

  floor.SetLayer(kObstacle);
  log.clear();
  w.Step(30);
  EXPECT_EQ(log.front(), "box.CollisionExit:floor");
  EXPECT_LT(crate.transform().position().y, -0.5f) << "and fell through once the layers stopped colliding";
}

// ---- Joint ----------------------------------------------------------------------------------------

TEST(PhysicsJoint, DistanceCanBeShortenedAndLengthenedEveryStep) {
  PhysicsScene w;
  GameObject& spider = w.Box("spider", {0, -2}, BodyType::Dynamic, {0.3f, 0.3f});
  DistanceJoint& j = spider.AddComponent<DistanceJoint>();
  j.connectedAnchor = {0, 0};  // a world point
  w.Step(10);
  EXPECT_NEAR(j.distance(), 2, 1e-4f) << "taken from the positions";
  EXPECT_NEAR(spider.transform().position().y, -2, 0.02f);

  for (float target : {1.0f, 3.0f, 1.5f}) {
    SCOPED_TRACE(target);
    // A thread reeled in or let out a little every step, as the spider does.
    for (int i = 0; i < 100; ++i) {
      j.SetDistance(Mathf::MoveTowards(j.distance(), target, 0.05f));
      w.Step();
    }
    EXPECT_NEAR(j.distance(), target, 1e-5f);
    EXPECT_NEAR(spider.transform().position().y, -target, 0.02f);
  }
}

TEST(PhysicsBody, WorldBoundsFollowTheBodyAndVanishWhenTheColliderIsOff) {
  PhysicsScene w;
  GameObject& box = w.Box("box", {3, 2}, BodyType::Kinematic, {1, 0.5f});
  w.Step();
  BoxCollider& col = *box.GetComponent<BoxCollider>();
  Vec2 lo, hi;
  ASSERT_TRUE(col.WorldBounds(lo, hi));
  EXPECT_NEAR(lo.x, 2.5f, 0.02f);
  EXPECT_NEAR(hi.x, 3.5f, 0.02f);
  EXPECT_NEAR(lo.y, 1.75f, 0.02f);
  EXPECT_NEAR(hi.y, 2.25f, 0.02f);

  box.transform().SetPosition({-4, 0, 0});
  box.transform().SetRotation(90);  // now 0.5 wide and 1 high
  w.Step();
  ASSERT_TRUE(col.WorldBounds(lo, hi));
  EXPECT_NEAR(hi.x - lo.x, 0.5f, 0.03f);
  EXPECT_NEAR(hi.y - lo.y, 1.0f, 0.03f);
  EXPECT_NEAR(lo.x, -4.25f, 0.02f);

  col.SetEnabled(false);
  EXPECT_FALSE(col.WorldBounds(lo, hi));
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A world built afresh keeps every body where and as fast as it was: a box at rest stays at rest on its
// tread, a falling one goes on falling and lands, and bodies destroyed before are not brought back.
TEST(PhysicsRebuild, AWorldBuiltAfreshKeepsPosesAndVelocitiesAndForgetsWhatWasDestroyed) {
  auto build = [](test::PhysicsScene& w, bool withHistory) {
    w.Stairs(3);
    GameObject& resting = w.Box("resting", {-1, 0.5f}, BodyType::Dynamic, {0.5f, 0.5f});
    GameObject& falling = w.Box("falling", {1, 20}, BodyType::Dynamic, {0.5f, 0.5f});
    w.Step(1);
    if (withHistory) {  // boxes that come, touch things and go
      for (int i = 0; i < 12; ++i) {
        GameObject& extra = w.Box("extra", {-1.5f + 0.2f * static_cast<float>(i), 2}, BodyType::Dynamic, {0.3f, 0.3f});
        w.Step(3);
        w.scene.Destroy(extra);
        w.Step(1);
      }
    }
    return std::pair<GameObject*, GameObject*>(&resting, &falling);
  };
  int freshBodies = 0;
  {  // one scene at a time
    test::PhysicsScene fresh;
    build(fresh, false);
    fresh.Step(1);
    freshBodies = fresh.world.bodyCount();
  }
  test::PhysicsScene a;
  auto [restA, fallA] = build(a, true);
  a.Step(5);
  const Vec3 restBefore = restA->transform().position(), fallBefore = fallA->transform().position();
  const Vec2 fallSpeed = fallA->GetComponent<Rigidbody>()->velocity();
  a.world.RebuildNextFrame();
  a.Step(1);
  EXPECT_EQ(a.world.bodyCount(), freshBodies) << "as many engine bodies as a world that never had more";
  EXPECT_NEAR(restA->transform().position().y, restBefore.y, 1e-3f) << "at rest it stays";
  EXPECT_LT(fallA->transform().position().y, fallBefore.y) << "falling it goes on falling";
  EXPECT_LT(fallA->GetComponent<Rigidbody>()->velocity().y, fallSpeed.y) << "faster, not from a standstill";
  a.Step(150);
  EXPECT_NEAR(fallA->transform().position().y, 1.25f, 0.02f) << "on the first tread";
  EXPECT_NEAR(restA->transform().position().y, 0.25f, 0.02f);
}

// Box2D's own step timer reads the clock dozens of times a step for a profile nobody reads; ours takes
// its place. Were it dropped at link time, the engine's would quietly come back.
TEST(PhysicsEngine, TheEnginesStepTimerReadsNoClock) {
  b2Timer timer;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_EQ(timer.GetMilliseconds(), 0.0f);
}

}  // namespace
}  // namespace hm
