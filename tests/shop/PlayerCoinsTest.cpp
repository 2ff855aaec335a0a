// The run's coins in the game's own scene: the count on the box, a coin thrown back out by a loss (or the
// S key), an empty count or an exhausted pool, the hits that cost coins and the restart.
#include <gtest/gtest.h>

#include "CoinScene.h"
#include "platform/Input.h"

namespace hm {
namespace {

using test::CoinScene;

TEST(PlayerCoins, ALossThrowsACoinOnlyWhenThereIsOneToLoseAndAFreeCoinInThePool) {
  struct Case {
    const char* name;
    int collected;
    bool poolExhausted;
    int left;
    const char* hud;
    bool thrown;
  } cases[] = {
      {"none collected", 0, false, 0, "0", false},
      {"none collected, pool exhausted", 0, true, 0, "0", false},
      {"three collected", 3, false, 2, "2", true},
      {"three collected, pool exhausted", 3, true, 2, "2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoinScene s;
    s.Collect(c.collected);
    // An exhausted pool: every coin lies somewhere on the stairs, far ahead of the box.
    if (c.poolExhausted)
      for (size_t i = 0; i < s.level->coins.size(); ++i) s.level->PlaceCoint({20.0f + static_cast<float>(i), 30, 0});
    const size_t activeBefore = s.ActiveCoins().size();
    s.coins->LoseCoin({0.5f, 4.5f, 0});
    EXPECT_EQ(s.coins->CoinsCount(), c.left);
    EXPECT_EQ(s.hud(), c.hud) << "the label follows at once";
    const auto active = s.ActiveCoins();
    EXPECT_EQ(active.size(), activeBefore + (c.thrown ? 1 : 0));
    int throwSounds = 0;
    for (const auto& t : s.level->coins) throwSounds += s.CoinOf(*t).throwSource->playCount();
    EXPECT_EQ(throwSounds, c.thrown ? 1 : 0);
    if (c.poolExhausted) {
      for (Coin* coin : active) EXPECT_TRUE(s.BodyOf(*coin).isKinematic()) << "the lying coins are left alone";
    }
    if (c.thrown) {
      Coin& coin = s.PoolCoin(0);  // the first free one
      ASSERT_EQ(s.coins->LastThrown(), &coin.transform());
      EXPECT_TRUE(coin.gameObject().activeSelf());
      EXPECT_FALSE(s.BodyOf(coin).isKinematic());
      EXPECT_EQ(coin.transform().position(), s.player->Position()) << "out of the box";
      EXPECT_EQ(coin.gameObject().layer(), SceneLayers::ThrownCoin);
      // A coin's mass is 1: the impulse is its speed.
      EXPECT_NEAR(s.BodyOf(coin).velocity().x, 0.5f, 1e-4f);
      EXPECT_NEAR(s.BodyOf(coin).velocity().y, 4.5f, 1e-4f);
    }
  }
}

TEST(PlayerCoins, AThrownCoinCanBePickedUpAgainOnlyAfterHalfASecond) {
  CoinScene s;
  s.Collect(3);
  // Dropped straight down out of the standing box: it lies under the box, touching it all the while.
  s.coins->LoseCoin({0, 0, 0});
  ASSERT_EQ(s.hud(), "2");
  Coin& coin = *s.ActiveCoins().at(0);
  s.Wait(0.45f);
  EXPECT_EQ(coin.gameObject().layer(), SceneLayers::ThrownCoin);
  EXPECT_TRUE(coin.gameObject().activeSelf()) << "not taken back at once";
  EXPECT_EQ(s.coins->CoinsCount(), 2);
  s.Wait(0.1f);
  EXPECT_FALSE(coin.gameObject().activeSelf()) << "collectable again, and collected";
  EXPECT_EQ(s.coins->CoinsCount(), 3);
  EXPECT_EQ(s.hud(), "3");
  EXPECT_EQ(coin.gameObject().layer(), SceneLayers::Coin);
}

// Every other hit or so costs a coin, thrown up and sideways; a hit after the run ended costs none.
TEST(PlayerCoins, HitsThrowCoinsAboutHalfTheTimeWhileTheRunIsOn) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "run over" : "run on");
    CoinScene s;
    s.Collect(100);
    s.h.gameManager->gameOver = over;
    constexpr int kHits = 40;
    int thrown = 0;
    for (int i = 0; i < kHits; ++i) {
      const int before = s.coins->CoinsCount();
      s.player->Hit(nullptr, s.player->Position().xy() + Vec2{0.3f, 0}, 2, 0, 1);
      if (s.coins->CoinsCount() == before) continue;
      ASSERT_EQ(s.coins->CoinsCount(), before - 1) << "one coin per hit at most";
      if (++thrown > static_cast<int>(s.level->coins.size())) continue;  // the pool is used up
      const Vec2 v = s.BodyOf(s.CoinOf(*s.coins->LastThrown())).velocity();
      EXPECT_NEAR(v.y, 4.5f, 1e-3f);
      EXPECT_GE(std::fabs(v.x), 0.35f - 1e-3f);
      EXPECT_LE(std::fabs(v.x), 1 + 1e-3f);
    }
    if (over) {
      EXPECT_EQ(thrown, 0);
    } else {
      EXPECT_GT(thrown, kHits / 4);
      EXPECT_LT(thrown, kHits * 3 / 4);
    }
  }
}

TEST(PlayerCoins, TheSKeyThrowsOneUpAndALittleToTheRight) {
  for (int collected : {0, 3}) {
    SCOPED_TRACE(collected);
    CoinScene s;
    s.Collect(collected);
    InputFrame key;
    key.keys = 1u << static_cast<unsigned>(Key::S);
    s.scene.input().Override(key);
    s.Frames(1);
    EXPECT_EQ(s.coins->CoinsCount(), collected == 0 ? 0 : collected - 1);
    ASSERT_EQ(s.ActiveCoins().size(), collected == 0 ? 0u : 1u);
    if (collected == 0) continue;
    // Thrown in the frame's own handlers, after its physics steps: the impulse is all it has yet.
    const Vec2 v = s.BodyOf(*s.ActiveCoins()[0]).velocity();
    EXPECT_NEAR(v.x, 0.25f, 1e-4f);
    EXPECT_NEAR(v.y, 1, 1e-4f);
  }
}

// The bonus multiplies the count without touching the label; the next change shows the new count.
TEST(PlayerCoins, TheBonusMultipliesTheCountAndTheLabelCatchesUpLater) {
  CoinScene s;
  s.Collect(7);
  s.coins->IncreaseCoins(3);
  EXPECT_EQ(s.coins->CoinsCount(), 21);
  EXPECT_EQ(s.hud(), "7");
  s.coins->AddCoin();
  EXPECT_EQ(s.hud(), "22");
}

// A restart starts the count from 0, after the ended run's coins have set the coin-bonus chance.
TEST(PlayerCoins, ARestartStartsFromZeroAfterTheCoinsSetTheBonusChance) {
  struct Case {
    int coins;
    int gamesCount;
    float chance;
  } cases[] = {{10, 0, 60}, {60, 4, 100}, {0, 0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    CoinScene s;
    s.Collect(c.coins);
    s.h.gameManager->gamesCount = c.gamesCount;
    s.h.gameManager->GameOver(false);
    s.h.gameManager->Restart();
    EXPECT_EQ(s.coins->CoinsCount(), 0);
    EXPECT_EQ(s.hud(), "0");
    EXPECT_FLOAT_EQ(s.h.gameManager->adCoinsChance, c.chance);
  }
}

}  // namespace
}  // namespace hm
