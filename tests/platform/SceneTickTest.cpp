// The split between the game's ticks and the display's frames: how many ticks a frame holds, where a
// frame drawn between two ticks draws things, and which tick an input edge lands in.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/TickHooks.h"

namespace hm {
namespace {

// Moves its object one unit right every tick, in its frame handler.
class Walker : public Behaviour<Walker> {
 public:
  void Update() override { transform().Translate({1, 0, 0}); }
};

struct Drawn : SceneSystem {
  std::vector<float> x;     // where the walker is drawn, each drawn frame
  std::vector<int> ticks;   // ticks run before each drawn frame
  Transform* walker = nullptr;
  uint64_t lastTicks = 0;
  Scene* scene = nullptr;
  void Render() override {
    x.push_back(walker->drawnPosition().x);
    ticks.push_back(static_cast<int>(scene->clock().frameCount - lastTicks));
    lastTicks = scene->clock().frameCount;
  }
};

TEST(SceneTick, AFrameRunsTheTicksItsTimeCoversAndDrawsBetweenTheLastTwo) {
  struct Case {
    int hz;
    std::vector<int> ticks;  // per drawn frame, from the first
    std::vector<float> x;    // the walker as drawn
  } cases[] = {
      {60, {1, 1, 1, 1}, {1, 2, 3, 4}},
      {30, {2, 2, 2}, {2, 4, 6}},
      {120, {1, 0, 1, 0, 1}, {0.5f, 1, 1.5f, 2, 2.5f}},
      {15, {4, 4}, {4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    Scene scene;
    GameObject& o = scene.CreateObject("walker");
    o.AddComponent<Walker>();
    Drawn drawn;
    drawn.walker = &o.transform();
    drawn.scene = &scene;
    scene.AddSystem(&drawn);
    scene.Load();
    for (size_t i = 0; i < c.ticks.size(); ++i) scene.Tick(1.0f / static_cast<float>(c.hz));
    EXPECT_EQ(drawn.ticks, c.ticks);
    ASSERT_EQ(drawn.x.size(), c.x.size());
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(drawn.x[i], c.x[i], 1e-4f) << "frame " << i;
    // What a frame drew between ticks is put back: the game sees only its ticks' poses.
    EXPECT_EQ(o.transform().drawnPosition().x, o.transform().position().x);
    EXPECT_FLOAT_EQ(scene.clock().unscaledDeltaTime, Clock::kTickSeconds);
    scene.RemoveSystem(&drawn);
  }
}

TEST(SceneTick, ACutIsDrawnWhereItLandsAndANewObjectWhereItIs) {
  Scene scene;
  GameObject& o = scene.CreateObject("walker");
  o.AddComponent<Walker>();
  struct Teleport : Behaviour<Teleport> {
    int ticks = 0;
    void Update() override {
      if (++ticks == 3) transform().SetPosition({100, 0, 0});
    }
  };
  o.AddComponent<Teleport>();
  Drawn drawn;
  drawn.walker = &o.transform();
  drawn.scene = &scene;
  scene.AddSystem(&drawn);
  scene.Load();
  for (int i = 0; i < 6; ++i) scene.Tick(1.0f / 120);
  // Ticks 1, 2 walk; tick 3 walks and jumps to 100: drawn there at once, not half way across.
  EXPECT_EQ(drawn.x, (std::vector<float>{0.5f, 1, 1.5f, 2, 100, 100}));
  scene.RemoveSystem(&drawn);
}

TEST(SceneTick, PausedTicksKeepTheRateAndStopTickingDropsTheRest) {
  Scene scene;
  struct Count : Behaviour<Count> {
    int updates = 0;
    void Update() override { ++updates; }
  };
  Count& paused = scene.CreateObject("break").AddComponent<Count>();
  paused.runsWhilePaused = true;
  scene.Load();
  scene.SetPaused(true);
  scene.Tick(0.1f);
  EXPECT_EQ(paused.updates, 6) << "a paused game still ticks at its rate";
  scene.SetPaused(false);

  TickHooks hooks(scene);
  int begun = 0;
  hooks.begin = [&] {
    if (++begun == 3) scene.StopTicking();
  };
  const uint64_t before = scene.clock().frameCount;
  scene.Tick(0.1f);
  EXPECT_EQ(scene.clock().frameCount - before, 2u) << "two ticks, then the driver stopped them";
  EXPECT_FLOAT_EQ(scene.clock().drawFraction, 1) << "drawn at the last tick run";
  scene.Tick(1.0f / 60);
  EXPECT_EQ(scene.clock().frameCount - before, 3u) << "the dropped time is not owed";
}

// A 60 Hz display whose frames come a little late or early (a sleep's overshoot, up to 1.5 ms) runs one
// tick each frame and draws it at once; one a little off the rate still keeps real time.
TEST(SceneTick, FramesNearAWholeTickRunThatManyWithoutLosingRealTime) {
  {
    Scene scene;
    scene.Load();
    std::mt19937 noise(5);  // the test's own
    std::uniform_real_distribution<double> late(0, 0.0015);
    double before = 0;
    int odd = 0;
    for (int i = 1; i <= 600; ++i) {
      const double due = i / 60.0 + late(noise);  // each frame shown a little after its vsync
      const uint64_t ticks = scene.clock().frameCount;
      scene.Tick(static_cast<float>(due - before));
      before = due;
      if (scene.clock().frameCount - ticks != 1 || scene.clock().drawFraction != 1) ++odd;
    }
    EXPECT_EQ(odd, 0) << "frames that ran no tick or two, or drew between ticks";
  }
  Scene slow;
  slow.Load();
  for (int i = 0; i < 570; ++i) slow.Tick(1.0f / 57);  // ten seconds of a 57 Hz display
  EXPECT_NEAR(static_cast<double>(slow.clock().frameCount), 600, 1) << "ten seconds of ticks";
}

// Which tick an edge lands in: the first that starts after it happened, whatever the display's rate; a
// tap shorter than a tick is held for one.
TEST(SceneTick, EdgesLandInTheFirstTickThatStartsAfterThem) {
  struct Case {
    const char* what;
    int hz;
    float downLate, upLate;  // seconds after the frame drawn before they came; < 0: none
    std::vector<const char*> ticks;  // each tick's flags: d down, h held, u up
  } cases[] = {
      {"a tap in one 60 Hz frame", 60, 0, 0.001f, {"dh", "u", ""}},
      {"a tap in one 30 Hz frame, early", 30, 0, 0.001f, {"dh", "u", "", ""}},
      {"a press late in a 30 Hz frame waits for its second tick", 30, 0.01f, -1, {"", "dh", "h", "h"}},
      {"a press late in a 30 Hz frame, its release later still", 30, 0.01f, 0.03f, {"", "dh", "u", ""}},
      {"a press after the first tick's start waits for the next", 30, 0.02f, -1, {"", "", "dh", "h"}},
      {"a tap after a 120 Hz frame: the ticks that start after it", 120, 0.001f, 0.002f, {"", "dh", "u"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.Load();
    std::vector<std::string> seen;
    TickHooks hooks(scene);
    hooks.end = [&] {
      const InputFrame& f = scene.input().frame();
      seen.push_back(std::string(f.down ? "d" : "") + (f.held ? "h" : "") + (f.up ? "u" : ""));
    };
    const float frame = 1.0f / static_cast<float>(c.hz);
    if (c.downLate >= 0) scene.input().FeedPointerDown({}, c.downLate);
    if (c.upLate >= 0) scene.input().FeedPointerUp({}, c.upLate);
    while (seen.size() < c.ticks.size()) scene.Tick(frame);
    seen.resize(c.ticks.size());
    EXPECT_EQ(seen, std::vector<std::string>(c.ticks.begin(), c.ticks.end()));
  }
}

}  // namespace
}  // namespace hm
