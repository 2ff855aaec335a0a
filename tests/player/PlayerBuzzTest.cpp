// A hit buzzes the device once, as the scene sets it up; a player who switched the music (the game's one
// sound switch) off is not buzzed, and a water drop, which is no hit, never buzzes.
#include <gtest/gtest.h>

#include "PlayerWorld.h"
#include "core/PrefKeys.h"
#include "platform/Haptics.h"
#include "platform/Prefs.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

int g_lastMs = 0;
void Record(int ms) { g_lastMs = ms; }

TEST(PlayerBuzz, AHitBuzzesOnceUnlessTheSoundIsSwitchedOff) {
  struct Case {
    const char* name;
    int music;  // -1: never switched
    bool buzzes;
  } cases[] = {{"never switched", -1, true}, {"music on", 1, true}, {"music off", 0, false}};
  Haptics::Install(&Record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(Staircase({-1, 0}, 12, {}), {0.6f, 0.26f});
    w.SettleHeadOut();
    if (c.music >= 0) Prefs::Current().SetInt(PrefKeys::music, c.music);
    g_lastMs = 0;
    const int before = Haptics::asked();
    w.player->WaterHit(false);
    EXPECT_EQ(Haptics::asked(), before) << "a drop is no hit";
    w.player->Hit(nullptr, w.pos() - Vec2{0.2f, 0}, 0.5f, 0, 1);
    EXPECT_EQ(Haptics::asked() - before, c.buzzes ? 1 : 0);
    EXPECT_EQ(g_lastMs, c.buzzes ? w.player->hitBuzzMs : 0);
    EXPECT_GT(w.player->hitBuzzMs, 0) << "the scene sets a buzz";
  }
  Haptics::Install(nullptr);
}

}  // namespace
}  // namespace hm
