/*
 * Drives coroutines and delayed calls on a component inside a real scene and checks on which frame
 * each step runs. The component logs its steps with the scene's frame number, the fixture advances
 * the scene tick by tick, and the tests compare the log or a counter. The first tick is frame 0,
 * and a routine starts running as soon as it is handed to StartCoroutine.
 */
#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace hm {
namespace {

// Records, at each step of its routines and delayed calls, the frame it ran in.
class Timed : public Behaviour<Timed> {
 public:
  std::vector<std::string> events;
  int ticks = 0;

  Routine Scaled(float s) {
    events.push_back("scaled.begin@" + Frame());
    co_await WaitSeconds(s);
    events.push_back("scaled.end@" + Frame());
  }
  Routine Unscaled(float s) {
    co_await WaitSecondsRealtime(s);
    events.push_back("unscaled.end@" + Frame());
  }
  Routine Frames() {
    for (int i = 0; i < 3; ++i) {
      co_await WaitFrame();
      events.push_back("frame@" + Frame());
    }
  }
  Routine EndOfFrame() {
    co_await WaitEndOfFrame();
    events.push_back("eof.afterUpdate=" + std::to_string(ticks) + "@" + Frame());
  }
  // Shares its counter with Update, so an active tick adds two while this routine runs and one
  // after it has stopped. The tests tell a live routine from a dead one by that difference.
  Routine Forever() {
    for (;;) {
      co_await WaitFrame();
      ++ticks;
    }
  }
  Routine DeactivateSelf() {
    co_await WaitFrame();
    gameObject().SetActive(false);
    events.push_back("after-deactivate");  // still runs: the routine stops at its next wait
    co_await WaitFrame();
    events.push_back("never");
  }
  static inline int dings = 0;  // counts outside the component, which a test may destroy
  void Ding() {
    ++dings;
    events.push_back("ding@" + Frame());
  }
  void Update() override { ++ticks; }

 private:
  std::string Frame() const { return std::to_string(scene().clock().frameCount); }
};

// The object and component pointers refer to things that live in the scene, so they must not be
// used after the object is destroyed.
struct RoutineFixture : ::testing::Test {
  Scene scene;
  GameObject* obj = nullptr;
  Timed* t = nullptr;
  void SetUp() override {
    obj = &scene.CreateObject("timed");
    t = &obj->AddComponent<Timed>();
    scene.Load();
  }
  void Run(int frames, float dt = Clock::kTickSeconds) {
    for (int i = 0; i < frames; ++i) scene.Tick(dt);
  }
};

TEST_F(RoutineFixture, RunsAtOnceToItsFirstWaitThenResumesOnLaterFrames) {
  t->StartCoroutine(t->Frames());
  EXPECT_TRUE(t->events.empty());
  Run(4);
  EXPECT_EQ(t->events, (std::vector<std::string>{"frame@0", "frame@1", "frame@2"}));
}

TEST_F(RoutineFixture, ScaledAndUnscaledWaitsFollowTheirOwnClocks) {
  scene.clock().timeScale = 0.5f;
  // 0.045 s lies between two ticks on both clocks, 5.4 scaled ticks and 2.7 unscaled ones, so
  // float rounding cannot move either result to a neighbouring frame.
  t->StartCoroutine(t->Scaled(0.045f));    // 1/120 scaled per tick: due at tick index 5
  t->StartCoroutine(t->Unscaled(0.045f));  // 1/60 unscaled per tick: due at tick index 2
  Run(7);
  EXPECT_EQ(t->events, (std::vector<std::string>{"scaled.begin@0", "unscaled.end@2", "scaled.end@5"}));
}

TEST_F(RoutineFixture, EndOfFrameWaitsResumeAfterTheFrameHandlers) {
  Run(1);
  t->StartCoroutine(t->EndOfFrame());
  Run(1);
  // Update has run once in each of the two frames. Reading 2 rather than 1 shows that the wait
  // ended after Update of its own frame.
  EXPECT_EQ(t->events, (std::vector<std::string>{"eof.afterUpdate=2@1"}));
}

TEST_F(RoutineFixture, DeactivationStopsRoutinesAndReactivationDoesNotRestartThem) {
  t->StartCoroutine(t->Forever());
  Run(3);
  // Three ticks with both counters running give 6. The ticks while inactive add nothing, so one
  // tick after reactivation must give 7.
  int ticks = t->ticks;
  obj->SetActive(false);
  Run(3);
  obj->SetActive(true);
  Run(1);
  EXPECT_EQ(t->ticks, ticks + 1) << "only Update counted after reactivation";
  EXPECT_NE(t->StartCoroutine(t->Forever()), 0u) << "a new routine starts again";
}

TEST_F(RoutineFixture, ARoutineThatSwitchesItsOwnObjectOffStopsAtItsNextWait) {
  t->StartCoroutine(t->DeactivateSelf());
  Run(3);
  EXPECT_EQ(t->events, (std::vector<std::string>{"after-deactivate"}));
}

TEST_F(RoutineFixture, StartOnInactiveObjectDoesNothingAndStopCoroutineStopsOne) {
  unsigned id = t->StartCoroutine(t->Forever());
  t->StartCoroutine(t->Frames());
  Run(1);
  t->StopCoroutine(id);
  int ticks = t->ticks;
  Run(3);
  EXPECT_EQ(t->ticks, ticks + 3) << "only Update counts";
  // Four ticks in total are enough for the three frames the other routine waits for.
  EXPECT_EQ(t->events.size(), 3u) << "the other routine went on";
  obj->SetActive(false);
  // An id of 0 means that no routine was started.
  EXPECT_EQ(t->StartCoroutine(t->Frames()), 0u);
}

TEST_F(RoutineFixture, DelayedCallsUseScaledTimeAndSurviveDeactivation) {
  scene.clock().timeScale = 2;
  // 0.05 s is 1.5 ticks at double speed, so the second tick is the first to reach it.
  t->Invoke(&Timed::Ding, 0.05f);  // 1/30 scaled per tick: due at tick index 1
  EXPECT_TRUE(t->IsInvoking(&Timed::Ding));
  obj->SetActive(false);
  Run(3);
  EXPECT_EQ(t->events, (std::vector<std::string>{"ding@1"}));
  EXPECT_FALSE(t->IsInvoking(&Timed::Ding));
}

TEST_F(RoutineFixture, DelayedCallsCanBeCancelledAndDieWithTheirComponent) {
  t->Invoke(&Timed::Ding, 0.1f);
  t->CancelInvoke(&Timed::Ding);
  Run(2);
  EXPECT_TRUE(t->events.empty());

  // The counter is static and keeps counts from earlier tests in the same process, so only the
  // change from here matters.
  const int before = Timed::dings;
  t->Invoke(&Timed::Ding, 0.15f);
  scene.Destroy(*obj);
  Run(3);  // the component is gone before the call is due; nothing may touch it
  EXPECT_EQ(Timed::dings, before);
}

}  // namespace
}  // namespace hm
