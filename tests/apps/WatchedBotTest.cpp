// The bot playing in the window while someone watches leaves the player the keys and the quit dialog.
#include <gtest/gtest.h>

#include "apps/desktop/WatchedBot.h"
#include "flow/MenuWorld.h"

namespace hm {
namespace {

using test::MenuWorld;

TEST(WatchedBot, ThePlayersEscapeOpensTheQuitDialogAndItsButtonsAreThePlayers) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  {
    MenuWorld w(5);
    WatchedBot bot(BotModel::FromTuning(1.0f / 60));
    auto frame = [&](uint8_t keys) {
      bot.Feed(w.scene.input(), keys);
      w.scene.Tick(1.0f / 60);
    };
    for (int f = 0; f < 120; ++f) frame(0);
    ASSERT_FALSE(w.gm().gameOver) << "the bot is still in its first run";
    EXPECT_FALSE(QuitMenu::instance->quit);
    frame(1u << static_cast<unsigned>(Key::Back));  // Escape, pressed while the bot plays
    ASSERT_TRUE(QuitMenu::instance->quit);
    for (int f = 0; f < 30; ++f) frame(0);
    EXPECT_TRUE(QuitMenu::instance->quit) << "the bot does not close it";
    // The player's own click on BACK, fed as the window feeds it.
    const std::optional<Vec2> at = MenuWorld::CentreOf(w.Object("DialogBack"));
    ASSERT_TRUE(at);
    w.scene.input().FeedPointerDown(*at);
    frame(0);
    w.scene.input().FeedPointerUp(*at);
    frame(0);
    EXPECT_FALSE(QuitMenu::instance->quit) << "BACK closed it";
    const int score = w.gm().GetScore();
    for (int f = 0; f < 600 && w.gm().GetScore() == score && !w.gm().gameOver; ++f) frame(0);
    EXPECT_GT(w.gm().GetScore(), score) << "the bot plays on";
    EXPECT_FALSE(QuitMenu::instance->quit);
  }
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
