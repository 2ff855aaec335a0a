// One coin of the pool in the game's own scene: collected when the box touches it, bouncing when thrown,
// lying still once it is switched off and placed again, never through the stairs, and thrown again
// without a new allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "AllocationCount.h"
#include "CoinScene.h"

namespace hm {
namespace {

using test::CoinScene;

// Height of the staircase's tread under x, or NaN where there is none.
float TreadHeightAt(const std::vector<Vec3>& p, float x) {
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i - 1].y == p[i].y && x >= p[i - 1].x && x <= p[i].x) return p[i].y;
  return std::numeric_limits<float>::quiet_NaN();
}

TEST(Coin, TheBoxCollectsACoinItTouchesWhetherOrNotTheRunIsOver) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "run over" : "run on");
    CoinScene s;
    s.h.gameManager->gameOver = over;
    const Vec3 box = s.player->Position();
    s.level->PlaceCoint(box + Vec3{0.2f, 0.1f, 0});   // within the box's reach
    s.level->PlaceCoint(box + Vec3{1.2f, 0.1f, 0});   // beyond it
    Coin& near = s.PoolCoin(0);
    Coin& far = s.PoolCoin(1);
    const int sounds = near.collectSource->playCount();
    s.Frames(3);
    EXPECT_FALSE(near.gameObject().activeSelf()) << "back in the pool";
    EXPECT_TRUE(far.gameObject().activeSelf());
    EXPECT_EQ(s.coins->CoinsCount(), 1);
    EXPECT_EQ(s.hud(), "1");
    EXPECT_EQ(near.collectSource->playCount(), sounds + 1);
    EXPECT_TRUE(near.collectSource->gameObject().activeInHierarchy()) << "the sound is not cut off with the coin";
  }
}

// A coin dropped onto the flat start: the engine alone lets it lie where it lands; the bounce sends it
// back up with the coin's bounciness times the speed it came in with.
TEST(Coin, AThrownCoinBouncesWithItsBounciness) {
  for (float bounciness : {0.0f, 0.5f, 0.8f}) {
    SCOPED_TRACE(bounciness);
    CoinScene s;
    const std::vector<Vec3>& p = s.level->levelPoints();
    ASSERT_EQ(p[0].y, p[1].y) << "the flat start";
    const float floor = p[0].y;
    Coin& coin = s.PoolCoin(0);
    coin.bounciness = bounciness;
    const float drop = 1.0f;
    coin.transform().SetPosition({p[1].x - 0.4f, floor + drop, 0});
    coin.ThrowCoin({0, 0, 0});
    // Down to the floor, then the highest point of the first bounce.
    float lowest = std::numeric_limits<float>::infinity(), apex = -lowest;
    bool rising = false;
    for (int i = 0; i < 120; ++i) {
      s.Frames(1);
      const float y = coin.transform().position().y;
      const float vy = s.BodyOf(coin).velocity().y;
      if (!rising) {
        lowest = std::min(lowest, y);
        rising = vy > 0.05f && y < floor + 0.3f;
      } else if (vy <= 0) {
        apex = y;
        break;
      }
    }
    const float radius = lowest - floor;  // where it touched the floor
    ASSERT_GT(radius, 0.05f);
    const float fall = floor + drop - lowest;
    if (bounciness == 0) {
      EXPECT_FALSE(rising) << "no bounce of its own: it lies where it fell";
      continue;
    }
    ASSERT_TRUE(rising) << "it bounced";
    // Rebound speed b v from an impact speed v: a rebound height of b^2 times the fall.
    EXPECT_NEAR(apex - lowest, bounciness * bounciness * fall, 0.25f * bounciness * bounciness * fall);
    EXPECT_EQ(coin.bounceDirection().z, 0);
    EXPECT_GT(coin.bounceDirection().y, 0) << "reflected off the floor: upwards";
  }
}

// Whatever switches a thrown coin off, it comes back as a still coin on the coin layer: placed in the air
// again, it stays there.
TEST(Coin, ASwitchedOffCoinLiesStillWhenPlacedAgain) {
  enum class Way { Rebuild, Passed };
  for (Way way : {Way::Rebuild, Way::Passed}) {
    SCOPED_TRACE(way == Way::Rebuild ? "rebuild" : "passed");
    CoinScene s;
    s.Collect(1);
    s.coins->LoseCoin({-1, 4.5f, 0});
    Coin& coin = s.CoinOf(*s.coins->LastThrown());
    s.Wait(0.2f);
    ASSERT_FALSE(s.BodyOf(coin).isKinematic());
    ASSERT_EQ(coin.gameObject().layer(), SceneLayers::ThrownCoin) << "still within its first half second";
    if (way == Way::Rebuild) {
      s.level->DisableCoins();
    } else {
      s.player->transform().SetPosition(coin.transform().position() + Vec3{5.5f, 0, 0});
      s.level->PoolPassedCoins();
    }
    ASSERT_FALSE(coin.gameObject().activeSelf());
    EXPECT_TRUE(s.BodyOf(coin).isKinematic());
    EXPECT_EQ(coin.gameObject().layer(), SceneLayers::Coin);
    const Vec3 at{30, 40, 0};
    s.level->PlaceCoint(at);
    ASSERT_TRUE(coin.gameObject().activeSelf()) << "the same coin, the first free one";
    s.Wait(1);
    EXPECT_EQ(coin.transform().position(), at);
  }
}

// Coins thrown every few frames from a box carried up a long staircase, rising and falling (hardcore,
// with no obstacles), at the game's own step: none ever goes through a tread, none speeds up from
// bounce to bounce, and those left behind come back to the pool.
TEST(Coin, ThrownCoinsStayOnTheStairs) {
  CoinScene s(1, 21);
  s.level->enableObstacles = false;
  s.h.gameManager->GameOver(false);  // a new run, in hardcore mode, with no obstacles
  s.h.gameManager->Restart();
  const std::vector<Vec3>& points = s.level->levelPoints();
  int downward = 0;  // falling risers among the first stairs
  for (size_t i = 1; i < points.size(); ++i) downward += points[i].y < points[i - 1].y;
  int checked = 0, through = 0, bounced = 0, throws = 0, found = 0;
  float fastest = 0, fastestSideways = 0;
  for (int frame = 0; frame < 60 * 90; ++frame) {
    if (frame % 20 == 0) {
      // A few stairs on, standing on a tread.
      const float x = s.player->Position().x;
      for (size_t i = 1; i < points.size(); ++i)
        if (points[i - 1].y == points[i].y && points[i - 1].x > x + 0.6f) {
          s.player->Respawn((points[i - 1] + points[i]) * 0.5f + Vec3{0, 0.26f, 0}, false);
          break;
        }
    }
    if (frame % 7 == 3) {
      s.Collect(1);
      const float side = (frame / 7) % 2 == 0 ? 1.0f : -1.0f;
      s.coins->LoseCoin({side * (0.35f + 0.65f * static_cast<float>(frame % 5) / 4), 4.5f, 0});
      ++throws;
      found += s.coins->LastThrown() != nullptr;
    }
    s.Frames(1);
    for (Coin* coin : s.ActiveCoins()) {
      Rigidbody& body = s.BodyOf(*coin);
      if (body.isKinematic()) continue;
      const Vec2 c = body.position();
      const float tread = TreadHeightAt(points, c.x);
      if (std::isnan(tread)) continue;
      ++checked;
      // Resting, a coin's centre lies its radius (0.12) above the tread.
      if (c.y < tread + 0.08f && through++ == 0)
        ADD_FAILURE() << "frame " << frame << ": coin at (" << c.x << ", " << c.y << ") below the tread at " << tread;
      fastest = std::max(fastest, body.speed());
      bounced += coin->bounceDirection().y > 0;
      fastestSideways = std::max(fastestSideways, std::fabs(body.velocity().x));
    }
  }
  EXPECT_GT(downward, 0) << "the staircase also falls somewhere";
  EXPECT_GT(checked, 5000) << "the test saw coins in flight";
  EXPECT_EQ(through, 0);
  EXPECT_GT(bounced, 0);
  // Thrown far faster than the box climbs, the pool runs dry now and then; the coins left behind come
  // back to it.
  EXPECT_GT(found, throws / 2);
  // Thrown at most 1 sideways, rolling off the treads adds a few units a second; bounces that add up from
  // tread to tread double that and more.
  EXPECT_LT(fastestSideways, 6) << "bounces never add up";
  EXPECT_LT(fastest, 12);
}

// A coin bounces down the stairs faster than the box follows: one that flies past the staircase's built
// end has nothing under it, and the stairs built later stand above it (it fell for ever). It goes back to
// the pool; one over the stairs flies on.
TEST(Coin, AThrownCoinPastTheStaircasesEndGoesBackToThePool) {
  const struct {
    float beyond;  // from the staircase's last point, along x
    bool pooled;
  } cases[] = {{0.5f, true}, {3, true}, {-0.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beyond);
    CoinScene s(1, 21);
    s.Frames(2);
    const Vec3 end = s.level->levelPoints().back();
    Coin& coin = s.PoolCoin(0);
    coin.transform().SetPosition(end + Vec3{c.beyond, 1, 0});
    coin.ThrowCoin({0, 1, 0});
    s.Frames(3);
    EXPECT_EQ(coin.gameObject().activeSelf(), !c.pooled);
    if (c.pooled) {
      EXPECT_TRUE(s.BodyOf(coin).isKinematic()) << "ready to be placed again";
    }
  }
}

TEST(Coin, ThrowingAPooledCoinAgainAllocatesNothing) {
  CoinScene s;
  auto throwAll = [&] {
    s.Collect(static_cast<int>(s.level->coins.size()));
    for (size_t i = 0; i < s.level->coins.size(); ++i) {
      s.coins->LoseCoin({i % 2 ? 0.6f : -0.6f, 4.5f, 0});
      s.Frames(2);
    }
    s.Wait(1);
    s.level->DisableCoins();
    s.Frames(1);
  };
  throwAll();  // every coin's first time in flight builds its body
  long allocations;
  {
    test::AllocationCount count;
    throwAll();
    allocations = count.count();
  }
  EXPECT_EQ(s.ActiveCoins().size(), 0u);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace hm
