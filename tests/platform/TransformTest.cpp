/*
 * Checks Transform's position and rotation arithmetic through a parent chain, in both directions,
 * and what reparenting does to a child's pose with and without keeping its place in the world.
 */
#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace hm {
namespace {

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST(Transform, WorldAndLocalConvertThroughRotatedScaledParents) {
  Scene scene;
  GameObject& root = scene.CreateObject("root");
  root.transform().SetPosition({10, 0, 0});
  root.transform().SetLocalRotation(90);
  root.transform().SetLocalScale({2, 2, 1});
  GameObject& child = scene.CreateObject("child", &root);
  child.transform().SetLocalPosition({1, 0, 0});
  child.transform().SetLocalRotation(45);

  // Scale applies first, then rotation, then the parent's position: the child's local (1, 0)
  // doubles to (2, 0), turns 90 degrees to (0, 2) and lands at (10, 2). The inverse undoes this
  // backwards: (10, 4) less (10, 0) is (0, 4), turned back (4, 0), halved (2, 0).
  struct Case {
    const char* what;
    Vec3 got, want;
  } cases[] = {
      {"child world position", child.transform().position(), {10, 2, 0}},
      {"point in child space", child.transform().TransformPoint({1, 0, 0}),
       {10 - 2 * 0.70710678f, 2 + 2 * 0.70710678f, 0}},
      {"inverse of a world point", root.transform().InverseTransformPoint({10, 4, 0}), {2, 0, 0}},
      {"direction ignores scale", root.transform().TransformDirection({1, 0, 0}), {0, 1, 0}},
  };
  for (const Case& c : cases) ExpectNear(c.got, c.want, c.what);
  EXPECT_NEAR(child.transform().rotation(), 135, 1e-4);

  // Round trip from world to local and back.
  Vec3 w{3.5f, -7.25f, 0};
  ExpectNear(child.transform().TransformPoint(child.transform().InverseTransformPoint(w)), w, "round trip");

  // Seen from the root, the world origin is offset by (-10, 0); turned back 90 degrees that is (0,
  // 10), and halved (0, 5).
  child.transform().SetPosition({0, 0, 0});
  ExpectNear(child.transform().position(), {0, 0, 0}, "set world position");
  ExpectNear(child.transform().localPosition(), {0, 5, 0}, "local after world set");
}

TEST(Transform, ReparentingKeepsTheWorldPoseByDefault) {
  Scene scene;
  GameObject& a = scene.CreateObject("a");
  a.transform().SetPosition({3, 4, 0});
  a.transform().SetLocalRotation(30);
  GameObject& b = scene.CreateObject("b");
  b.transform().SetPosition({1, 1, 0});
  b.transform().SetParent(&a.transform());
  ExpectNear(b.transform().position(), {1, 1, 0}, "world kept");
  EXPECT_NEAR(b.transform().rotation(), 0, 1e-4);
  // Read after the reparenting, so that only the parent's move can account for a change.
  uint32_t v = b.transform().version();
  a.transform().Translate({1, 0, 0});
  EXPECT_NE(b.transform().version(), v) << "moving a parent shows in the child's version";
  // Passing false keeps the local values instead, and with no parent these are the world values
  // too.
  b.transform().SetParent(nullptr, false);
  ExpectNear(b.transform().position(), b.transform().localPosition(), "local kept");
}

}  // namespace
}  // namespace hm
