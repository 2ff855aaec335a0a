// Hops in the game's own scene, with the finger fed as a display of each rate delivers it: a hold of a
// given length hops as high on any display, the shortest tap hops, and a tap shows no later than a tick
// after it would at 60 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flow/GameManager.h"
#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/TickHooks.h"
#include "player/Player.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

// A display: its frames' lengths in turn.
struct Display {
  std::string name;
  std::function<float()> frame;
};

std::vector<Display> Displays() {
  auto jitter = std::make_shared<std::mt19937>(3);  // the test's own: frames at 50 to 160 Hz
  std::vector<Display> out;
  for (int hz : {30, 60, 90, 120, 144})
    out.push_back({std::to_string(hz) + " Hz", [hz] { return 1.0f / static_cast<float>(hz); }});
  out.push_back({"50 to 160 Hz", [jitter] { return 1.0f / std::uniform_real_distribution<float>(50, 160)(*jitter); }});
  return out;
}

// The game's scene on the flat start, its head out, driven frame by frame on a display.
struct HopWorld {
  Scene scene{1};
  GameSceneHandles h;
  double shown = 0;  // the display's time: the sum of the frames drawn
  TickHooks ticks{scene};
  explicit HopWorld() {
    Prefs::Install(nullptr);
    GameManager::gameMode = 0;
    h = BuildGameScene(scene);
    scene.Load();
    ticks.end = [this] { peak = std::max(peak, BoxY()); };  // looked at every tick, not every drawn frame
  }
  ~HopWorld() { Prefs::Install(nullptr); }
  float BoxY() const { return h.player->transform().position().y; }
  /// Draws frames until the display's time reaches `until`; a press and a release fed as they happen
  /// (with their lateness after the frame before), when they fall within.
  void RunTo(double until, const Display& d, double press = -1, double release = -1) {
    while (shown < until) {
      const float f = d.frame();
      if (press >= 0 && press > shown && press <= shown + f) scene.input().FeedPointerDown({}, static_cast<float>(press - shown));
      if (release >= 0 && release > shown && release <= shown + f)
        scene.input().FeedPointerUp({}, static_cast<float>(release - shown));
      scene.Tick(f);
      shown = scene.displayTime();
    }
  }
  float peak = -1e9f;
};

// How high a hold of `hold` seconds takes the box above where it stood.
float HopHeight(const Display& d, double hold) {
  HopWorld w;
  w.RunTo(1.4, d);  // settled, the head out
  const float standing = w.BoxY();
  w.peak = standing;
  const double press = 1.5051;  // within a frame, as a finger comes: the same moment on every display
  w.RunTo(press + 1.2, d, press, press + hold);
  return w.peak - standing;
}

TEST(DisplayRateHop, AHoldHopsAsHighOnEveryDisplay) {
  for (double hold : {0.05, 0.15, 0.3}) {
    const float sixty = HopHeight({"60 Hz", [] { return 1.0f / 60; }}, hold);
    EXPECT_GT(sixty, 0.3f) << "a hop to compare, hold " << hold;
    std::printf("hold %.2f s: hop %.3f\n", hold, sixty);
    for (const Display& d : Displays()) EXPECT_EQ(HopHeight(d, hold), sixty) << d.name << ", hold " << hold;
  }
}

// A press in one tick and its release in the next, at each place the ticks fall between physics steps
// (50 a second against 60 ticks): the release in a tick that no step came before still leaves the hop
// one step at full speed.
TEST(DisplayRateHop, TheShortestTapHopsWhereverItFallsBetweenSteps) {
  for (int phase = 0; phase < 6; ++phase) {
    HopWorld w;
    const Display sixty{"60 Hz", [] { return 1.0f / 60; }};
    w.RunTo(1.5 + phase / 60.0, sixty);
    const float standing = w.BoxY();
    w.peak = standing;
    InputFrame press;
    press.down = press.held = true;
    w.scene.input().Override(press);
    w.scene.Tick(Clock::kTickSeconds);
    InputFrame release;
    release.up = true;
    w.scene.input().Override(release);
    w.scene.Tick(Clock::kTickSeconds);
    w.shown = w.scene.displayTime();
    w.RunTo(w.shown + 1, sixty);
    EXPECT_GT(w.peak - standing, 0.1f) << "phase " << phase;
  }
}

// A tap whose press and release both come within one drawn frame, at every display rate, hops as high
// as a one-tick hold.
TEST(DisplayRateHop, ATapWithinOneFrameHops) {
  for (const Display& d : Displays()) {
    HopWorld w;
    w.RunTo(1.5, d);
    const float standing = w.BoxY();
    w.peak = standing;
    w.scene.input().FeedPointerDown({});
    w.scene.input().FeedPointerUp({});
    w.RunTo(w.shown + 1, d);
    EXPECT_GT(w.peak - standing, 0.1f) << d.name;
  }
}

// From a press fed before a frame to the first drawn frame that shows the box off its rest, in display
// seconds.
double TapToHop(const Display& d) {
  HopWorld w;
  w.RunTo(1.5, d);
  float rest = 0;
  bool watching = false;
  double shownAt = -1;
  struct Look : SceneSystem {
    std::function<void()> look;
    void Render() override { look(); }
  } look;
  look.look = [&] {
    const float drawn = w.h.player->transform().drawnPosition().y;
    if (!watching) rest = drawn;
    else if (shownAt < 0 && drawn > rest + 1e-4f) shownAt = w.shown + w.scene.clock().displayDeltaTime;
  };
  w.scene.AddSystem(&look);
  w.RunTo(w.shown + 0.2, d);  // the rest as drawn
  const double pressed = w.shown;
  watching = true;
  w.scene.input().FeedPointerDown({});
  w.RunTo(w.shown + 0.5, d);
  w.scene.RemoveSystem(&look);
  return shownAt < 0 ? 1e9 : shownAt - pressed;
}

TEST(DisplayRateHop, ATapShowsNoLaterThanATickAfterItWouldAt60Hz) {
  const double sixty = TapToHop({"60 Hz", [] { return 1.0f / 60; }});
  std::printf("tap to the first drawn frame off the ground: %.1f ms at 60 Hz\n", sixty * 1000);
  EXPECT_LT(sixty, 0.1);
  for (const Display& d : Displays()) {
    const double t = TapToHop(d);
    std::printf("  %s: %.1f ms\n", d.name.c_str(), t * 1000);
    if (d.name == "30 Hz") continue;  // its frames are two ticks long
    EXPECT_LE(t, sixty + Clock::kTickSeconds + 1e-6) << d.name;
  }
}

}  // namespace
}  // namespace hm
