// A paused scene stands still as an app under a full-screen video does: only the components that run the
// break get their frame handler; physics, delayed calls and scaled time wait; service results and
// drawing go on; a reload starts unpaused.
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/services/ServiceCalls.h"

namespace hm {
namespace {

struct Counter : Behaviour<Counter> {
  int updates = 0, fixed = 0, invoked = 0;
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixed; }
  void Ding() { ++invoked; }
};

struct Drawn : SceneSystem {
  int renders = 0;
  void Render() override { ++renders; }
};

TEST(ScenePause, OnlyWhatRunsWhilePausedMovesAndTheRestPicksUpWhereItStood) {
  ServiceCalls::Clear();
  Scene scene;
  scene.clock().fixedDeltaTime = 0.02f;
  Counter& game = scene.CreateObject("game").AddComponent<Counter>();
  Counter& brk = scene.CreateObject("break").AddComponent<Counter>();
  brk.runsWhilePaused = true;
  Drawn drawn;
  scene.AddSystem(&drawn);
  scene.Load();
  scene.Tick(0.1f);
  game.Invoke(&Counter::Ding, 0.05f);
  const int updates = game.updates, fixed = game.fixed;
  const double time = scene.clock().time, unscaled = scene.clock().unscaledTime;
  int results = 0;

  scene.SetPaused(true);
  ServiceCalls::Post([&] { ++results; });
  for (int i = 0; i < 10; ++i) scene.Tick(0.1f);
  EXPECT_EQ(game.updates, updates);
  EXPECT_EQ(game.fixed, fixed);
  EXPECT_EQ(game.invoked, 0) << "delayed calls wait in scaled time";
  EXPECT_EQ(scene.clock().time, time);
  EXPECT_NEAR(scene.clock().unscaledTime, unscaled + 1.0, 1e-4) << "real time passes";
  EXPECT_EQ(brk.updates, 66) << "every tick, paused or not: six in each frame of 0.1 s";
  EXPECT_EQ(results, 1);
  EXPECT_EQ(drawn.renders, 11) << "one drawing a frame";

  scene.SetPaused(false);
  scene.Tick(0.1f);
  EXPECT_EQ(game.updates, updates + 6);
  EXPECT_GT(game.fixed, fixed);
  EXPECT_EQ(game.invoked, 1);
  scene.RemoveSystem(&drawn);
}

TEST(ScenePause, AReloadStartsUnpaused) {
  Scene scene;
  scene.SetBuilder([](Scene& s) { s.CreateObject("a").AddComponent<Counter>(); });
  scene.CreateObject("a").AddComponent<Counter>();
  scene.Load();
  scene.SetPaused(true);
  scene.RequestReload();
  EXPECT_FALSE(scene.paused());
}

}  // namespace
}  // namespace hm
