/*
 * Tests the game manager in a bare scene: when it publishes its global instance, what it records
 * on its first frame, what it refreshes on later ones, and how the mode selects the key for the
 * best score. Loading the scene brings the manager to life, not adding the component, so stored
 * values are put in place before Load, and frames pass only through Tick.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace hm {
namespace {

// The mode is static and the preferences are process-wide, so both are reset on each side of a
// test to keep its values out of the next.
struct GameManagerFixture : ::testing::Test {
  void SetUp() override { Prefs::Install(nullptr); GameManager::gameMode = 0; }
  void TearDown() override { Prefs::Install(nullptr); GameManager::gameMode = 0; }
};

TEST_F(GameManagerFixture, PublishesItselfOnCreationAndClearsOnDestroy) {
  {
    // The inner block ends the scene's life, which destroys the manager and must clear the global
    // pointer.
    Scene scene;
    GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
    EXPECT_EQ(GameManager::instance, nullptr) << "not before the scene loads";
    scene.Load();
    EXPECT_EQ(GameManager::instance, &gm);
  }
  EXPECT_EQ(GameManager::instance, nullptr);
}

TEST_F(GameManagerFixture, FirstFrameRecordsSpawnFrameRateAndAdRange) {
  Scene scene;
  GameObject& player = scene.CreateObject("player");
  player.transform().SetPosition({2, 3, 0});
  GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
  gm.player = &player.transform();
  gm.frameRate = 45;
  gm.adRange = {4, 9};
  scene.Load();
  scene.Tick(0.02f);
  EXPECT_EQ(gm.spawnPos(), (Vec3{2, 3, 0}));
  EXPECT_EQ(Application::targetFrameRate(), 45);
  EXPECT_EQ(gm.range(), 4);
}

TEST_F(GameManagerFixture, EveryFrameWritesTimeScaleAndPicksTheModesKey) {
  Scene scene;
  GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
  scene.Load();
  gm.gameSpeed = 1.5f;
  scene.Tick(0.02f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.5f);
  EXPECT_EQ(gm.scoreKey(), "best1");
  // Nothing tells the manager of this change; it picks up the mode in the next frame.
  GameManager::gameMode = 1;
  scene.Tick(0.02f);
  EXPECT_EQ(gm.scoreKey(), "best2");
}

TEST_F(GameManagerFixture, ARunEndingBeforeTheFirstFrameStoresItsBestUnderItsModesKey) {
  // The mode as it stood when the manager was created, and the mode loaded later, before any frame (the
  // mode selector loads the stored mode when it is enabled).
  struct Case {
    float modeAtCreation, modeAtEnd;
    const char* key;
    const char* other;
  } cases[] = {{0, 0, "best1", "best2"}, {1, 1, "best2", "best1"}, {0, 1, "best2", "best1"}};
  // No Tick runs in this loop. In the last row the manager starts with best1 and the mode turns to
  // 1 before any frame, so GameOver has to choose the key afresh, or the 2 points would land under
  // best1.
  for (const Case& c : cases) {
    Prefs::Install(nullptr);
    GameManager::gameMode = c.modeAtCreation;
    Scene scene;
    GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
    scene.Load();
    EXPECT_EQ(gm.scoreKey(), std::string_view(c.modeAtCreation == 0 ? "best1" : "best2")) << "chosen on creation";
    GameManager::gameMode = c.modeAtEnd;
    gm.IncreaseScore();
    gm.IncreaseScore();
    gm.GameOver(false);
    EXPECT_TRUE(Prefs::Current().HasKey(c.key)) << c.key;
    EXPECT_EQ(Prefs::Current().GetInt(c.key), 2) << c.key;
    EXPECT_FALSE(Prefs::Current().HasKey(c.other)) << c.key;
  }
}

TEST_F(GameManagerFixture, HardcoreUnlockIsReadOnCreationAndOnlyExactlyOneUnlocks) {
  struct Case {
    bool store;
    int value;
    bool unlocked;
  } cases[] = {{false, 0, false}, {true, 1, true}, {true, 2, false}, {true, 0, false}};
  for (const Case& c : cases) {
    Prefs::Install(nullptr);
    if (c.store) Prefs::Current().SetInt(PrefKeys::hardmode, c.value);
    Scene scene;
    GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
    scene.Load();
    EXPECT_EQ(gm.ModeUnlocked(), c.unlocked) << c.value;
  }
  Prefs::Install(nullptr);
  Scene scene;
  GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
  scene.Load();
  // Unlocking has to change both the running manager and the stored value, so that a manager
  // created later reads 1 and is unlocked too.
  gm.UnlockHardkMode();
  EXPECT_TRUE(gm.ModeUnlocked());
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::hardmode), 1);
}

}  // namespace
}  // namespace hm
