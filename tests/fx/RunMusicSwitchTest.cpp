// The run's own music switch in the HUD's corner: the same switch as the menu's, there during play and
// put away under the menu.
#include <gtest/gtest.h>

#include "core/PrefKeys.h"
#include "flow/MenuWorld.h"
#include "fx/Ambience.h"
#include "fx/ColorBlink.h"
#include "fx/MusicPlayer.h"
#include "platform/Prefs.h"

namespace hm {
namespace {

using test::MenuWorld;

TEST(RunMusicSwitch, SwitchesTheMusicDuringPlayAndGivesWayToTheMenusOwn) {
  // An empty store has no music key, so the world starts with music on, which the first icon
  // checks rely on.
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  {
    // The inner block destroys the world before the forced mode and the preferences are reset
    // below, so no live scene sees them change.
    MenuWorld w;
    w.Frames(2);
    Ambience& music = *Ambience::instance;
    GameObject& button = w.Object("RunMusicButton");
    ASSERT_TRUE(button.activeInHierarchy()) << "there during play";
    EXPECT_TRUE(w.Object("RunMusicOnIcon").activeSelf());
    EXPECT_FALSE(w.Object("RunMusicOffIcon").activeSelf());
    // Must hold before the tap: the paused check below then means a playing source was stopped
    // midway, not one that never began.
    ASSERT_TRUE(music.source()->started());

    ASSERT_TRUE(w.Tap(button));
    EXPECT_FALSE(music.play);
    EXPECT_TRUE(music.source()->isPaused());
    EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::music), 0) << "stored, as by the menu's switch";
    EXPECT_FALSE(MusicPlayer::instance->titleBack->enable) << "the title's colours stand still with it";
    EXPECT_FALSE(w.Object("RunMusicOnIcon").activeSelf());
    EXPECT_TRUE(w.Object("RunMusicOffIcon").activeSelf());
    EXPECT_TRUE(w.Object("MusicPlayIcon").activeSelf()) << "the menu's switch shows the same";

    // Three points, game over, then 120 frames, two seconds at 60 a second, for the menu to fade
    // in.
    w.ShowMenu(3);
    EXPECT_FALSE(button.activeInHierarchy()) << "put away under the menu";
    ASSERT_TRUE(w.Tap(w.Object("MusicButton")));  // the menu's switch, back on
    EXPECT_TRUE(music.play);
    // Play restarts within the same scene, without a reload, so `button` and `music` still refer
    // to live objects.
    ASSERT_TRUE(w.TapPlay());
    w.Frames(2);
    EXPECT_TRUE(button.activeInHierarchy()) << "back for the next run";
    EXPECT_TRUE(w.Object("RunMusicOnIcon").activeSelf()) << "showing what the menu's switch did";
  }
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
