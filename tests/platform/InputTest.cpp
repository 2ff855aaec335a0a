/*
 * Feeds pointer and key events into a scene's Input and checks what the static readers report
 * after each Tick. Events gathered between two ticks are turned into one fixed state per tick, so
 * feeding must come before the tick and reading after it.
 */
#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace hm {
namespace {

TEST(Input, EventsAreLatchedPerTickForEveryReader) {
  Scene scene;
  scene.Load();
  Input& in = scene.input();
  // The rows form one continuous sequence: each starts from the button state the previous row
  // left, so they cannot be reordered or run alone.
  struct Step {
    const char* what;
    const char* edges;  // fed before the tick: d a press, u a release, in order
    bool down, held, up;
  } steps[] = {
      {"idle", "", false, false, false},
      {"press", "d", true, true, false},
      {"hold", "", false, true, false},
      {"release", "u", false, false, true},
      {"tap within one frame: the press, held", "du", true, true, false},
      {"then its release, a tick later", "", false, false, true},
      {"idle", "", false, false, false},
      {"press", "d", true, true, false},
      {"let go and pressed again within one frame: both, held", "ud", true, true, true},
      {"release", "u", false, false, true},
      {"idle again", "", false, false, false},
  };
  for (const Step& s : steps) {
    for (const char* e = s.edges; *e; ++e) {
      if (*e == 'd') in.FeedPointerDown({10, 20});
      else in.FeedPointerUp({10, 20});
    }
    scene.Tick(Clock::kTickSeconds);
    EXPECT_EQ(Input::PointerDown(), s.down) << s.what;
    EXPECT_EQ(Input::PointerHeld(), s.held) << s.what;
    EXPECT_EQ(Input::PointerUp(), s.up) << s.what;
  }
  // The position outlives the release and stays where the last event put it.
  EXPECT_EQ(Input::PointerPosition(), (Vec2{10, 20}));
}

TEST(Input, KeysLastOneFrameAndOverridesReplaceFedEvents) {
  Scene scene;
  scene.Load();
  scene.input().FeedKey(Key::Back);
  scene.input().FeedKey(Key::S);
  scene.Tick(Clock::kTickSeconds);
  EXPECT_TRUE(Input::KeyDown(Key::Back));
  EXPECT_TRUE(Input::KeyDown(Key::S));
  EXPECT_FALSE(Input::KeyDown(Key::I));
  scene.Tick(Clock::kTickSeconds);
  EXPECT_FALSE(Input::KeyDown(Key::Back));

  scene.input().FeedPointerDown({});
  // Held without a press, the opposite of what the event fed just before would give, so the two
  // sources cannot be confused.
  scene.input().Override(InputFrame{false, true, false, 0, {}});
  scene.Tick(Clock::kTickSeconds);
  EXPECT_FALSE(Input::PointerDown()) << "a replay frame wins over live events";
  EXPECT_TRUE(Input::PointerHeld());
}

}  // namespace
}  // namespace hm
