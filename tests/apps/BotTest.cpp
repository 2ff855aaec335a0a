// The bot's own model of a hop: where it expects a hop to land is where the box lands, so that what it
// judges clear of the obstacles is the hop the box really makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Bot.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "level/LevelGenerator.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "player/Player.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

struct BotHops : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode = 0;
  }
  void TearDown() override {
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    Prefs::Install(nullptr);
  }
};

// Within a frame's walk and a frame's time: a landing shows in the frame its physics step falls in.
void ExpectLandsAsPredicted(const Bot::Expected& expected, Vec2 at, int frames) {
  ASSERT_GE(expected.frames, 0) << "the hop was not expected to land";
  EXPECT_NEAR(at.x, expected.landing.x, 0.05f);
  EXPECT_NEAR(at.y, expected.landing.y, 0.02f);
  EXPECT_LE(std::abs(frames - expected.frames), 1);
}

// Short holds from the flat start, pressed at each place of the frame between physics steps (60 frames
// against 50 steps a second): a press whose next frame has no step lets the finger up only after the box
// has left the ground, and the hop is then longer than its hold.
TEST_F(BotHops, AShortHopLandsWhereTheBotExpectsAtEveryPlaceOfTheFrame) {
  for (int hold = 1; hold <= 4; ++hold)
    for (int idle = 0; idle < 6; ++idle) {
      SCOPED_TRACE(testing::Message() << "hold " << hold << " after " << idle << " idle frames");
      Scene scene(3);
      BuildGameScene(scene);
      scene.Load();
      Bot bot(BotModel::FromTuning(1.0f / 60));
      for (int f = 0; f < 120 + idle; ++f) scene.Tick(1.0f / 60);  // the box settles at its spawn
      const Player& p = *Player::instance;
      ASSERT_TRUE(p.Grounded() && p.canControl);
      const Bot::Expected expected = bot.Predict(hold);
      // A finger as the bot's: down, and up once the hold is over and the box is off the ground (or two
      // frames later at most).
      int held = 0, frames = 0;
      bool down = true, airborne = false;
      for (; frames < 120; ++frames) {
        InputFrame in;
        if (frames == 0) {
          in.down = in.held = true;
        } else if (down) {
          ++held;
          if (held >= hold && (!p.Grounded() || held >= hold + 2)) {
            in.up = true;
            down = false;
          } else {
            in.held = true;
          }
        }
        scene.input().Override(in);
        scene.Tick(1.0f / 60);
        if (!p.Grounded()) airborne = true;
        else if (airborne) break;
      }
      ASSERT_TRUE(airborne) << "no hop";
      ExpectLandsAsPredicted(expected, p.Position().xy(), frames);
    }
}

// Whole runs: every hop the bot made and that nothing knocked lands where it planned, with a rare miss
// where the box catches a tread's corner a step early.
TEST_F(BotHops, TheBotsHopsInARunLandWhereItPlannedThem) {
  const struct {
    float mode;
    uint64_t seed;
  } cases[] = {{0, 3}, {0, 8}, {1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " seed " << c.seed);
    ModHud::forcedMode = c.mode;
    Scene scene(c.seed);
    BuildGameScene(scene);
    scene.Load();
    Bot bot(BotModel::FromTuning(1.0f / 60));
    bot.pressPlay = false;
    GameManager& gm = *GameManager::instance;
    int checked = 0, missed = 0, pressedAt = -1, hops = 0;
    bool airborne = false, knocked = false;
    Bot::Expected expected;
    for (int f = 0; f < 60 * 60 && !gm.gameOver; ++f) {
      scene.input().Override(bot.Decide());
      if (bot.hops() != hops) {  // pressed this frame
        hops = bot.hops();
        expected = bot.expected();
        pressedAt = f;
        airborne = knocked = false;
      }
      scene.Tick(1.0f / 60);
      const Player& p = *Player::instance;
      if (!p.canControl) knocked = true;  // an obstacle's hit: not the hop it planned
      if (pressedAt < 0) continue;
      if (!p.Grounded()) {
        airborne = true;
        continue;
      }
      if (!airborne) continue;
      if (!knocked && expected.frames >= 0) {
        ++checked;
        const Vec2 at = p.Position().xy();
        if (std::fabs(at.x - expected.landing.x) > 0.05f || std::fabs(at.y - expected.landing.y) > 0.02f ||
            std::abs(f - pressedAt - expected.frames) > 1)
          ++missed;
      }
      pressedAt = -1;
    }
    EXPECT_GT(checked, 50) << "too few hops to tell";
    EXPECT_LE(missed * 20, checked) << missed << " of " << checked << " hops landed elsewhere";
  }
}

// A bot whose every planned hop bumps (here: its hops held at most two frames, too low for these risers)
// bumped the first riser for ever. After a while without a point it tries holds of every length, and one
// climbs.
TEST_F(BotHops, WhereNoHopItPlansClimbsItTriesHoldsOfEveryLength) {
  for (float riser : {0.35f, 0.8f}) {
    SCOPED_TRACE(testing::Message() << "risers from " << riser);
    Scene scene(3);
    const GameSceneHandles h = BuildGameScene(scene);
    h.level->verticalLength = {riser, riser + 0.1f};
    h.level->horizontalLength = {0.1f, 1.2f};  // no short tread that would lower the next riser
    scene.Load();
    BotModel model = BotModel::FromTuning(1.0f / 60);
    model.maxHoldFrames = 2;
    Bot bot(model);
    bot.pressPlay = false;
    GameManager& gm = *GameManager::instance;
    int firstPoint = -1;
    for (int f = 0; f < 2 * 60 * 60 && firstPoint < 0 && !gm.gameOver; ++f) {
      scene.input().Override(bot.Decide());
      scene.Tick(1.0f / 60);
      if (gm.GetScore() > 0) firstPoint = f;
    }
    EXPECT_FALSE(gm.gameOver);
    EXPECT_GE(firstPoint, 1200) << "its own hops never climb: the first point comes from a try";
  }
}

}  // namespace
}  // namespace hm
