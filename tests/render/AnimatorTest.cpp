// The bool-driven state machine: the first state whose conditions hold wins, and the target eases
// into its pose at the same pace whatever the frame rate.
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Animator.h"

namespace hm {
namespace {

// A head driven by three bools, with four states added in priority order. Members initialise in
// declaration order, so the scene, object, animator and parameter ids exist before the constructor
// body uses them.
struct HeadRig {
  Scene scene;
  GameObject& head = scene.CreateObject("Head");
  Animator& anim = head.AddComponent<Animator>();
  int hide = anim.AddParameter("hide");
  int hideHit = anim.AddParameter("hide_hit");
  int pushed = anim.AddParameter("pushed");
  HeadRig() {
    anim.AddState("pushed", {{0, 0.4f, 0}, 0, {1.2f, 0.8f, 1}}, {{pushed, true}});
    anim.AddState("hidden", {{0, 0, 0}}, {{hide, true}});
    anim.AddState("half", {{0, 0.3f, 0}}, {{hideHit, true}});
    // No conditions, so this state holds whatever the bools are; added any earlier, it would hide
    // the states after it.
    anim.AddState("out", {{0, 0.7f, 0}});
    scene.Load();
  }
};

TEST(Animator, FirstStateWhoseBoolsHoldIsCurrent) {
  HeadRig rig;
  // With hide and hideHit both set, "hidden" and "half" both hold, and "hidden" wins because it
  // was added first.
  struct Case {
    bool hide, hideHit, pushed;
    const char* state;
  } cases[] = {
      {false, false, false, "out"}, {false, true, false, "half"},  {true, false, false, "hidden"},
      {true, true, false, "hidden"}, {true, true, true, "pushed"}, {false, false, true, "pushed"},
  };
  for (const Case& c : cases) {
    // The rig is shared by the cases and bools keep their values, so each case sets all three.
    rig.anim.SetBool(rig.hide, c.hide);
    rig.anim.SetBool(rig.hideHit, c.hideHit);
    rig.anim.SetBool(rig.pushed, c.pushed);
    rig.scene.Tick(1.0f / 60);
    EXPECT_EQ(rig.anim.currentStateName(), c.state) << c.hide << c.hideHit << c.pushed;
  }
  EXPECT_EQ(rig.anim.ParameterId("hide_hit"), rig.hideHit);
  EXPECT_EQ(rig.anim.ParameterId("nope"), -1);
  rig.anim.SetBool(-1, true);  // an unknown id is ignored, not a crash
}

TEST(Animator, EasesIntoThePoseIndependentlyOfFrameRate) {
  float y[2];
  const float frame[2] = {1.0f / 30, 1.0f / 120};
  for (int run = 0; run < 2; ++run) {
    HeadRig rig;
    rig.scene.Tick(frame[run]);
    EXPECT_FLOAT_EQ(rig.head.transform().localPosition().y, 0.7f) << "the first frame snaps into place";
    rig.anim.SetBool(rig.hide, true);
    // Runs 3 ticks at 1/30 or 12 at 1/120, 0.1 s either way; the 1e-4 slack stops rounding in t
    // from adding another.
    for (float t = 0; t < 0.1f - 1e-4f; t += frame[run]) rig.scene.Tick(frame[run]);
    y[run] = rig.head.transform().localPosition().y;
    // Strictly between the two poses: had either run finished or not started, the comparison below
    // would prove little.
    EXPECT_GT(y[run], 0.0f);
    EXPECT_LT(y[run], 0.7f);
  }
  EXPECT_NEAR(y[0], y[1], 0.01f);
}

}  // namespace
}  // namespace hm
