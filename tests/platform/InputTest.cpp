/*
 * Feeds pointer and key events to a scene's Input and reads them back through the static queries.
 * Fed events become visible at the next Tick, which fixes one state for the whole frame.
 */
#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace hm {
namespace {

TEST(Input, EventsAreLatchedPerFrameForEveryReader) {
  Scene scene;
  scene.Load();
  Input& in = scene.input();
  // Rows share one scene and build on each other: "hold" feeds nothing and is held only because
  // "press" came before. A tap inside one frame reports down and up but not held.
  struct Step {
    const char* what;
    bool press, release;
    bool down, held, up;
  } steps[] = {
      {"idle", false, false, false, false, false},
      {"press", true, false, true, true, false},
      {"hold", false, false, false, true, false},
      {"release", false, true, false, false, true},
      {"tap within one frame", true, true, true, false, true},
      {"idle again", false, false, false, false, false},
  };
  for (const Step& s : steps) {
    if (s.press) in.FeedPointerDown({10, 20});
    if (s.release) in.FeedPointerUp({10, 20});
    scene.Tick(0.016f);
    EXPECT_EQ(Input::PointerDown(), s.down) << s.what;
    EXPECT_EQ(Input::PointerHeld(), s.held) << s.what;
    EXPECT_EQ(Input::PointerUp(), s.up) << s.what;
  }
  EXPECT_EQ(Input::PointerPosition(), (Vec2{10, 20}));
}

TEST(Input, KeysLastOneFrameAndOverridesReplaceFedEvents) {
  Scene scene;
  scene.Load();
  scene.input().FeedKey(Key::Back);
  scene.input().FeedKey(Key::S);
  scene.Tick(0.016f);
  EXPECT_TRUE(Input::KeyDown(Key::Back));
  EXPECT_TRUE(Input::KeyDown(Key::S));
  EXPECT_FALSE(Input::KeyDown(Key::I));
  scene.Tick(0.016f);
  EXPECT_FALSE(Input::KeyDown(Key::Back));

  scene.input().FeedPointerDown({});
  // Held without down: had the fed press leaked through, PointerDown would be true.
  scene.input().Override(InputFrame{false, true, false, 0, {}});
  scene.Tick(0.016f);
  EXPECT_FALSE(Input::PointerDown()) << "a replay frame wins over live events";
  EXPECT_TRUE(Input::PointerHeld());
}

}  // namespace
}  // namespace hm
