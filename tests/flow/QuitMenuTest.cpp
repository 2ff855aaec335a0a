// The quit dialog in the assembled game: when the back key opens and closes it, that taps do not reach
// the box while it is open, its buttons, and its restart: a reload that keeps exactly what is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuWorld.h"
#include "core/PrefKeys.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "platform/render/RenderRegistry.h"

namespace hm {
namespace {

using test::MenuWorld;

struct QuitTest : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
  }
  void TearDown() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
  }
};

TEST_F(QuitTest, TheBackKeyTogglesTheDialogInTheMenuAlwaysAndInARunOnlyWhenNothingHoldsTheBox) {
  enum class Hold { None, Water, Spider };
  struct Case {
    const char* name;
    bool menu;
    Hold hold;
    bool opens;
  } cases[] = {
      {"run", false, Hold::None, true},
      {"run, water hit", false, Hold::Water, false},
      {"run, held by a spider", false, Hold::Spider, false},
      {"menu", true, Hold::None, true},
      {"menu, water hit", true, Hold::Water, true},
      {"menu, held by a spider", true, Hold::Spider, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::Install(nullptr);
    MenuWorld w;
    w.Frames(20);
    GameObject& spider = w.scene.CreateObject("SpiderStandIn");
    if (c.hold == Hold::Water) Player::instance->WaterHit(false);
    if (c.hold == Hold::Spider) Player::instance->CatchPlayer(spider.transform());
    w.Frame();  // the catch takes hold at the end of a frame
    ASSERT_EQ(Player::instance->Catched(), c.hold == Hold::Spider);
    ASSERT_EQ(Player::instance->WaterHits() > 0, c.hold == Hold::Water);
    if (c.menu) w.ShowMenu(1);
    QuitMenu& q = *QuitMenu::instance;
    GameObject& panel = *q.quitPanel;
    ASSERT_FALSE(q.quit);
    ASSERT_FALSE(panel.activeSelf());
    w.Back();
    EXPECT_EQ(q.quit, c.opens);
    EXPECT_EQ(panel.activeSelf(), c.opens);
    w.Frame();
    EXPECT_EQ(q.quit, c.opens) << "one press, one toggle";
    if (!c.opens) continue;
    w.Back();
    EXPECT_FALSE(q.quit) << "the same key closes it";
    EXPECT_FALSE(panel.activeSelf());
  }
}

TEST_F(QuitTest, WhileTheDialogIsOpenATapDoesNotMakeTheBoxHop) {
  MenuWorld w;
  w.Frames(60);  // standing on the start
  Player& p = *Player::instance;
  ASSERT_TRUE(p.Grounded());
  const float y = p.Position().y;
  w.Back();
  ASSERT_TRUE(QuitMenu::instance->quit);
  ASSERT_EQ(PlayerInput::quitDialogOpen, &QuitMenu::instance->quit);
  // A press held for a while on empty screen beside the dialog's box.
  InputFrame in;
  in.down = in.held = true;
  in.pointer = {30, 30};
  w.Frame(in);
  in.down = false;
  for (int i = 0; i < 20; ++i) w.Frame(in);
  EXPECT_NEAR(p.Position().y, y, 1e-4f) << "no hop";
  EXPECT_FALSE(PlayerInput::pressed);
  // Closed again with the dialog's own button, the next press hops.
  in.up = true;
  in.held = false;
  w.Frame(in);
  ASSERT_TRUE(w.Tap(w.Object("DialogBack")));
  EXPECT_FALSE(QuitMenu::instance->quit);
  InputFrame press;
  press.down = press.held = true;
  press.pointer = {30, 30};
  w.Frame(press);
  press.down = false;
  for (int i = 0; i < 10; ++i) w.Frame(press);
  EXPECT_GT(p.Position().y, y + 0.1f) << "it hops";
}

// The box must not hop on because a finger was held when the dialog opened: the flags keep their values.
TEST_F(QuitTest, AFingerHeldWhenTheDialogOpensDoesNotKeepTheBoxHopping) {
  MenuWorld w;
  w.Frames(60);
  Player& p = *Player::instance;
  InputFrame held;
  held.held = true;
  held.pointer = {30, 30};
  held.down = true;
  held.keys = 1u << static_cast<unsigned>(Key::Back);
  w.Frame(held);  // pressed and the dialog open in the same frame
  ASSERT_TRUE(QuitMenu::instance->quit);
  held.down = false;
  held.keys = 0;
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 180; ++i) {
    w.Frame(held);
    lowest = std::min(lowest, p.Position().y);
    highest = std::max(highest, p.Position().y);
  }
  EXPECT_LT(highest - lowest, 0.05f) << "standing, not hopping";
}

TEST_F(QuitTest, QuitQuitsTheApp) {
  MenuWorld w;
  w.Frame();
  w.Back();
  EXPECT_FALSE(w.scene.clock().quitRequested);
  ASSERT_TRUE(w.Tap(w.Object("DialogQuit")));
  EXPECT_TRUE(w.scene.clock().quitRequested);
}

// Everything the store keeps survives the dialog's restart; everything else starts afresh.
TEST_F(QuitTest, RestartSavesTheShopAndReloadsTheSceneKeepingExactlyWhatIsStored) {
  MenuWorld w;
  w.Frames(10);
  const size_t freshObjects = w.scene.objects().size();
  // A session with something in every counter: runs played, a best, a mode switched, a box far up.
  for (int run = 0; run < 3; ++run) {
    w.ShowMenu(12 + run);
    if (run < 2) {
      ASSERT_TRUE(w.TapPlay());
    }
  }
  ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
  ASSERT_TRUE(w.Tap(w.Object("ModeLeft")));
  GameManager* before = GameManager::instance;
  const Ref<GameManager> old(before);  // dies with the old scene's manager, whatever address the new one gets
  ASSERT_EQ(before->restarts(), 2);
  before->gamesCount = 9;
  before->continumScore = 77;
  before->extraAds = false;  // marks the old manager: a new one may well be built at the old one's address
  GameManager::spriteIndex = 21;
  std::vector<std::pair<bool, Prefs::Value>> stored;
  auto readStore = [] {
    std::vector<std::pair<bool, Prefs::Value>> v;
    for (const auto& e : PrefKeys::kAll)
      v.push_back({Prefs::Current().HasKey(e.key),
                   {e.type == PrefKeys::Type::Float, Prefs::Current().GetInt(e.key), Prefs::Current().GetFloat(e.key)}});
    return v;
  };
  stored = readStore();
  ASSERT_TRUE(stored[0].first) << "best1 is stored";
  const int saves = QuitMenu::shopSaves();

  w.Back();
  ASSERT_TRUE(QuitMenu::instance->quit);
  ASSERT_TRUE(w.Tap(w.Object("DialogRestart")));
  EXPECT_EQ(QuitMenu::shopSaves(), saves + 1) << "the shop is saved first";
  EXPECT_EQ(w.scene.reloads(), 1);

  GameManager& gm = *GameManager::instance;
  EXPECT_TRUE(gm.extraAds) << "built afresh";
  EXPECT_FALSE(old) << "built afresh: the old manager is gone";
  // (Not by its address: the new one may well be allocated where the old one was.)
  EXPECT_EQ(gm.restarts(), 0) << "built afresh";
  EXPECT_FALSE(QuitMenu::instance->quit) << "the dialog starts closed";
  EXPECT_FALSE(QuitMenu::instance->quitPanel->activeSelf());
  EXPECT_EQ(gm.gamesCount, 0);
  EXPECT_EQ(gm.continumScore, 15);
  EXPECT_EQ(GameManager::spriteIndex, 5);
  EXPECT_EQ(gm.GetScore(), 0);
  EXPECT_FALSE(gm.gameOver);
  EXPECT_FALSE(gm.menu);
  EXPECT_EQ(MenuPanel::instance->coinCredits(), 0);
  EXPECT_EQ(readStore(), stored) << "every stored value survives, unchanged";
  w.Frames(10);
  EXPECT_EQ(w.scene.objects().size(), freshObjects) << "the same scene as at the first load";
  EXPECT_EQ(MenuPanel::instance->bestScoreText->text, " BEST:\n14");
  EXPECT_NEAR(Player::instance->Position().x, GameTuning::Default().spawn.x, 0.05f);
  // The reloaded game plays on: a run ends into its menu, and play starts the next.
  w.ShowMenu(2);
  ASSERT_TRUE(w.TapPlay());
  EXPECT_FALSE(GameManager::instance->menu);
}

// Reload after reload the scene is the same size, and nothing of an old scene stays registered for drawing
// (the sanitizer build checks the memory itself).
TEST_F(QuitTest, ManyReloadsLeaveOneSceneOfTheSameSize) {
  MenuWorld w;
  w.Frames(30);
  const size_t objects = w.scene.objects().size();
  // (The sprites on show differ: each reload builds a staircase of its own, with its own coins.)
  const size_t canvases = RenderRegistry::Get().canvases.size();
  for (int i = 0; i < 4; ++i) {
    w.Back();
    ASSERT_TRUE(w.Tap(w.Object("DialogRestart")));
    w.Frames(30);
    EXPECT_EQ(w.scene.objects().size(), objects) << "reload " << i + 1;
    EXPECT_EQ(RenderRegistry::Get().canvases.size(), canvases);
  }
  EXPECT_EQ(w.scene.reloads(), 4);
}

}  // namespace
}  // namespace hm
