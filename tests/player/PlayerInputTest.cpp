/*
 * Feeds made-up pointer frames through a scene and checks the static flags after each tick,
 * including while a quit dialog holds them still.
 */
#include "player/PlayerInput.h"

#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace hm {
namespace {

struct Frame {
  bool down, held, up;
};

TEST(PlayerInput, FlagsFollowThePointerAndFreezeWhileTheQuitDialogIsUp) {
  Scene scene;
  scene.CreateObject("input").AddComponent<PlayerInput>();
  scene.Load();
  auto tick = [&](Frame f) {
    scene.input().Override({f.down, f.held, f.up});
    scene.Tick(1.0f / 60);
  };
  tick({true, true, false});
  EXPECT_TRUE(PlayerInput::onTap);
  EXPECT_TRUE(PlayerInput::pressed);
  EXPECT_FALSE(PlayerInput::onRelease);
  tick({false, true, false});
  EXPECT_FALSE(PlayerInput::onTap);
  EXPECT_TRUE(PlayerInput::pressed);

  bool quit = true;
  PlayerInput::quitDialogOpen = &quit;
  // The freeze swallows this release, so pressed stays true; the same frame is sent again once the
  // dialog closes.
  tick({false, false, true});
  EXPECT_TRUE(PlayerInput::pressed) << "frozen at the last sampled frame";
  EXPECT_FALSE(PlayerInput::onRelease);
  quit = false;
  tick({false, false, true});
  EXPECT_FALSE(PlayerInput::pressed);
  EXPECT_TRUE(PlayerInput::onRelease);
  // The static pointer refers to a local, so it has to be cleared before the test returns.
  PlayerInput::quitDialogOpen = nullptr;
  tick({false, false, false});
  EXPECT_FALSE(PlayerInput::onRelease);
}

}  // namespace
}  // namespace hm
