// The decorations a player sees around the first run: the title card, the music switch that reaches it,
// and the sun that takes its colours from the music's beat.
#include <gtest/gtest.h>

#include "../flow/MenuWorld.h"
#include "core/PrefKeys.h"
#include "flow/TitleCard.h"
#include "fx/Ambience.h"
#include "fx/ColorBlink.h"
#include "fx/MusicColor.h"
#include "platform/BeatDetector.h"
#include "platform/Prefs.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIGroup.h"

namespace hm {
namespace {

using test::MenuWorld;

struct TitleAndSun : test::ClassicGameTest {};

TEST_F(TitleAndSun, TheTitleStaysUntilTheFirstPointThenFadesAndNeverReturns) {
  MenuWorld w;
  GameObject& title = w.Object("Title");
  w.Frames(120);  // standing still scores nothing
  ASSERT_TRUE(title.activeInHierarchy());
  EXPECT_EQ(title.GetComponent<UIGroup>()->alpha, 1);
  w.gm().IncreaseScore();
  w.Frames(10);
  const float fading = title.GetComponent<UIGroup>()->alpha;
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 1);
  w.Frames(30);
  EXPECT_EQ(w.scene.Find("Title"), nullptr) << "gone half a second after the first point";
  w.gm().GameOver(false);
  w.Frames(120);
  ASSERT_TRUE(w.Tap(w.Object("MusicButton")));
  EXPECT_FALSE(Ambience::instance->play) << "the music switch outlives the title";
  w.gm().Restart();
  w.Frames(60);
  EXPECT_EQ(w.scene.Find("Title"), nullptr) << "a restart in place is not a fresh start";
}

TEST_F(TitleAndSun, ARunEndingWithoutAPointTakesTheTitleAway) {
  MenuWorld w;
  w.Frames(5);
  w.gm().GameOver(false);
  w.Frames(40);
  EXPECT_EQ(w.scene.Find("Title"), nullptr) << "the menu is not shown under the title";
}

// The title's background drifts only while the music plays, as stored at start; the menu's music switch,
// which goes through the music player, still switches, stores and shows the music after the title left.
TEST_F(TitleAndSun, TheTitleBackgroundFollowsTheStoredMusicSwitch) {
  for (bool storedOn : {true, false}) {
    SCOPED_TRACE(storedOn ? "music on at start" : "music off at start");
    Prefs::Install(nullptr);
    Prefs::Current().SetInt(PrefKeys::music, storedOn ? 1 : 0);
    MenuWorld w;
    w.Frames(2);
    ColorBlink& back = *w.Object("TitleBack").GetComponent<ColorBlink>();
    EXPECT_EQ(back.enable, storedOn);
    w.ShowMenu(3);  // the title is gone
    ASSERT_TRUE(w.Tap(w.Object("MusicButton")));
    EXPECT_EQ(Ambience::instance->play, !storedOn);
    EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::music), storedOn ? 0 : 1);
    EXPECT_EQ(w.Object("MusicStopIcon").activeSelf(), !storedOn);
    EXPECT_EQ(w.Object("MusicPlayIcon").activeSelf(), storedOn);
  }
}

TEST_F(TitleAndSun, EveryBeatTurnsTheSunBackToRed) {
  MenuWorld w;
  GameObject& sun = w.Object("Sun");
  MusicColor& beat = *sun.GetComponent<MusicColor>();
  SpriteRenderer& sprite = *sun.GetComponent<SpriteRenderer>();
  BeatDetector* detector = nullptr;
  for (auto& o : w.scene.objects())
    if (auto* d = o->GetComponent<BeatDetector>()) detector = d;
  ASSERT_NE(detector, nullptr);
  w.Frames(40);  // long past red without a beat
  ASSERT_GT(beat.hue, 10);
  for (auto& raise : detector->onBeatDetected) raise();
  EXPECT_LE(beat.hue, 1.0f);
  w.Frame();
  EXPECT_GT(sprite.color.r, 0.9f);
  EXPECT_LT(sprite.color.g, 0.7f) << "red right after the beat";
  EXPECT_LT(sprite.color.b, 0.7f);
}

}  // namespace
}  // namespace hm
