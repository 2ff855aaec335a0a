// A physics step allocates nothing once the world has warmed up. Counting replaces the global operator
// new for the whole test program (CountingNew.h); it only counts while a test asks it to.
#include <gtest/gtest.h>

#include "CountingNew.h"
#include "PhysicsTestSupport.h"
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

}  // namespace
}  // namespace hm
