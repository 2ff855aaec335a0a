// A tread walled in by a riser down and a riser up. The staircase never makes one that the box fits in
// without room for a run-up; this is why: from such a pit no hop clears the riser out, every try bumps
// the wall and the run could never end. With the room the generator leaves, the box climbs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlayerWorld.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

TEST(PlayerPit, TheBoxClimbsOutOfEveryPitTheStaircaseMakesAndNotOutOfOneWithoutARunUp) {
  const GameTuning& t = GameTuning::Default();
  const float wall = t.risers.max, box = t.boxSize.x;
  struct Case {
    const char* name;
    float width;
    bool out;
  } cases[] = {
      {"the narrowest pit the staircase makes", box + t.PitClearance(), true},
      {"a pit a little wider than the box", box + 0.03f, false},
  };
  for (float x0 : {0.0f, 1000.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " (" << c.width << " wide) at x " << x0);
      // A tread at `wall`, down into the pit at x0, up again at x0 + width.
      PlayerWorld w(Staircase({x0 - 2, wall}, 2, {{-wall, c.width}, {wall, 3}}), {x0 + box / 2 + 0.005f, 0.26f});
      w.SettleHeadOut();
      bool out = false;
      float highest = w.pos().y;
      for (int attempt = 0; attempt < 8 && !out && !w.player->dead; ++attempt) {
        for (int i = 0; i < 40; ++i) {  // the highest hop there is
          w.Frame(true);
          highest = std::max(highest, w.pos().y);
        }
        w.Until([&] { return w.player->dead || (w.player->Grounded() && w.player->canControl); }, 600);
        w.Frames(5, false);
        out = w.pos().x - box / 2 > x0 + c.width - 0.02f && w.pos().y > wall;
      }
      EXPECT_GT(highest, 0.26f + 0.1f) << "it hopped";
      EXPECT_EQ(out, c.out) << "the box ended at " << w.pos().x << ", " << w.pos().y;
    }
  }
}

}  // namespace
}  // namespace hm
