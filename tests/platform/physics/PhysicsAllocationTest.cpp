// A physics step allocates nothing once the world has warmed up. Counting replaces the global operator
// new for the whole test program (CountingNew.h); it only counts while a test asks it to.
#include <gtest/gtest.h>

#include "CountingNew.h"
#include "PhysicsTestSupport.h"
#include "platform/physics/PolygonCollider.h"
#include "player/Physics.h"

namespace hm {
namespace {

using test::ContactLog;
using test::PhysicsScene;

// A body that hops right whenever it stands: a busy kinematic body with casts every step.
class Hopper : public Behaviour<Hopper, Physics> {
 protected:
  void ComputeVelocity() override {
    targetVelocity.x = grounded ? 0 : 3;
    if (grounded) velocity.y = 6;
  }
};

TEST(PhysicsAllocation, AStepAllocatesNothingAfterWarmUp) {
  PhysicsScene w;
  w.Stairs(60, 0.5f, 1.5f);
  GameObject& box = w.Box("box", {-1, 0.6f}, BodyType::Kinematic, {0.8f, 0.8f});
  box.AddComponent<Hopper>();
  box.AddComponent<ContactLog>();
  for (int i = 0; i < 10; ++i) {
    GameObject& crate = w.Box("crate", {1.0f + 3 * i, 3.0f + i}, BodyType::Dynamic, {0.4f, 0.4f});
    crate.AddComponent<ContactLog>();
    GameObject& coin = w.Box("coin", {2.2f + 3 * i, 1.2f + i}, BodyType::Kinematic, {0.3f, 0.3f});
    coin.GetComponent<BoxCollider>()->SetTrigger(true);
    coin.AddComponent<ContactLog>();
  }
  w.Step(300);
  ASSERT_GT(box.GetComponent<ContactLog>()->enters, 5) << "the box lands again and again";

  {
    test::AllocationCount probeCount;
    std::vector<int> probe(3);  // the counter itself works
    volatile int sink = probe[1];
    (void)sink;
    ASSERT_EQ(probeCount.count(), 1);
  }
  test::AllocationCount count;
  w.Step(300);
  EXPECT_EQ(count.count(), 0);
  EXPECT_GT(box.transform().position().x, 10) << "still hopping up the stairs";
}

// A collider that first switches on in the middle of a run: a part of an obstacle's copy that starts off (a
// water drop, a glove's stop) or a pooled object (a coin). Building its shape then allocates nothing.
enum class Shape { Box, Circle, Polygon };
struct LateCase {
  const char* name;
  Shape shape;
  bool copied;  // part of a copy of a template, else an object of the scene from the start
};

class LateCollider : public ::testing::TestWithParam<LateCase> {};

void AddShape(GameObject& o, Shape shape) {
  switch (shape) {
    case Shape::Box: o.AddComponent<BoxCollider>().size = {0.3f, 0.3f}; break;
    case Shape::Circle: o.AddComponent<CircleCollider>().radius = 0.2f; break;
    case Shape::Polygon: {
      const Vec2 triangle[] = {{-0.2f, 0}, {0.2f, 0}, {0, 0.3f}};
      o.AddComponent<PolygonCollider>().SetPoints(triangle);
      break;
    }
  }
}

TEST_P(LateCollider, BuildsItsShapeWithoutAllocating) {
  const LateCase& c = GetParam();
  PhysicsScene w;
  w.Stairs(4);
  // Objects that come and go first, so the world's own lists have room for one more.
  std::vector<GameObject*> decoys;
  for (int i = 0; i < 3; ++i) {
    GameObject& d = w.scene.CreateObject("decoy");
    d.transform().SetPosition({20.0f + i, 20, 0});
    AddShape(d, c.shape);
    decoys.push_back(&d);
  }
  GameObject* late = nullptr;
  if (c.copied) {
    GameObject& tmpl = w.scene.CreateObject("obstacle", &w.scene.TemplateRoot());
    GameObject& part = w.scene.CreateObject("part", &tmpl);
    AddShape(part, c.shape);
    part.SetActive(false);
    w.Step(2);
    GameObject& copy = w.scene.Instantiate(tmpl, {30, 30, 0});
    late = &copy.transform().GetChild(0)->gameObject();
  } else {
    GameObject& pooled = w.scene.CreateObject("pooled");
    pooled.transform().SetPosition({30, 30, 0});
    AddShape(pooled, c.shape);
    pooled.SetActive(false);
    late = &pooled;
  }
  ASSERT_FALSE(late->activeSelf()) << "the part starts switched off";
  w.Step(2);
  for (GameObject* d : decoys) d->SetActive(false);
  w.Step(2);

  test::AllocationCount count;
  late->SetActive(true);
  w.Step(2);
  EXPECT_EQ(count.count(), 0);
  Vec2 lo, hi;
  EXPECT_TRUE(late->GetComponent<Collider>()->WorldBounds(lo, hi)) << "the shape was built";
}

INSTANTIATE_TEST_SUITE_P(PhysicsAllocation, LateCollider,
                         ::testing::Values(LateCase{"CopiedBox", Shape::Box, true},
                                           LateCase{"CopiedCircle", Shape::Circle, true},
                                           LateCase{"CopiedPolygon", Shape::Polygon, true},
                                           LateCase{"PooledBox", Shape::Box, false},
                                           LateCase{"PooledCircle", Shape::Circle, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A staircase that grows by a few points at a time and is trimmed behind: with room reserved once, neither
// its points nor its shapes allocate again.
TEST(PhysicsAllocation, AReservedEdgeChainGrowsWithoutAllocating) {
  PhysicsScene w;
  EdgeCollider& e = w.Stairs(1);
  e.Reserve(64);
  w.Step(1);
  std::vector<Vec2> pts;
  pts.reserve(64);
  for (int i = 0; i < 31; ++i) {
    pts.push_back({static_cast<float>(i), static_cast<float>(i)});
    pts.push_back({static_cast<float>(i + 1), static_cast<float>(i)});
  }
  test::AllocationCount count;
  for (size_t n : {4, 16, 40, 62}) {
    e.SetPoints(std::span<const Vec2>(pts).first(n));
    w.Step(1);
  }
  EXPECT_EQ(count.count(), 0);
  Vec2 lo, hi;
  ASSERT_TRUE(e.WorldBounds(lo, hi));
  EXPECT_GT(hi.x, 30) << "the last points are in the shape";
}

}  // namespace
}  // namespace hm
