// The offers that follow a run and what every video result does, in the game's own scene with an ad
// service whose results the test writes down.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "flow/MenuWorld.h"
#include "platform/services/ScriptedAds.h"
#include "platform/services/ServiceCalls.h"
#include "player/Player.h"
#include "services/AdsController.h"
#include "services/RecordingGames.h"
#include "services/ShareManager.h"
#include "shop/PlayerCoins.h"
#include "shop/Shop.h"

namespace hm {
namespace {

using test::MenuWorld;

constexpr AdResult kEveryResult[] = {AdResult::Finished, AdResult::Skipped, AdResult::Failed};

const char* Name(AdResult r) {
  return r == AdResult::Finished ? "finished" : r == AdResult::Skipped ? "skipped" : "failed";
}

/// The game's scene with a scripted ad service, a balance and a mode chosen before it loads.
struct AdsWorld {
  ScriptedAds service;
  std::optional<MenuWorld> world;

  explicit AdsWorld(std::vector<AdResult> results, float mode = 0, int balance = 0, uint64_t seed = 1)
      : service(std::move(results)) {
    Prefs::Install(nullptr);
    if (balance) Prefs::Current().SetInt(PrefKeys::coins, balance);
    ModHud::forcedMode = mode;
    ServiceCalls::Clear();
    AdService::Install(&service);
    world.emplace(seed);
    w().Frame();
    while (Shop::instance->isLoading) w().Frame();
  }
  ~AdsWorld() {
    world.reset();
    AdService::Install(nullptr);
    ServiceCalls::Clear();
    ModHud::forcedMode.reset();
    Prefs::Install(nullptr);
  }
  MenuWorld& w() { return *world; }
  GameManager& gm() { return w().gm(); }
  AdsController& ads() { return *AdsController::instance; }
  bool Shown(const char* name) { return w().Object(name).activeSelf(); }

  /// Counters as after `games` counted games, a run of `coins` coins and `points` points that ends now.
  void EndRun(int points, int coins, int games = 100) {
    gm().gamesCount = games;
    for (int i = 0; i < coins; ++i) PlayerCoins::instance->AddCoin();
    gm().UpdateGamesCount();
    for (int i = 0; i < points; ++i) gm().IncreaseScore();
    gm().GameOver(false);
    // A hardcore record is first offered for sharing; declined, the run goes on to the videos' offers.
    if (ShareManager::instance && ShareManager::instance->dialogueOpen()) ShareManager::instance->CancelShare();
  }
  /// What the end of the run led to.
  std::string Outcome() {
    const bool cont = Shown("ContinueDialogue"), coins = Shown("CoinsDialogue");
    if (cont + coins + gm().menu != 1) return "confused";
    return cont ? "continue" : coins ? "coins" : "menu";
  }
  /// Taps the watch button of an open offer and lets the video's result arrive.
  void Watch(const char* button) {
    ASSERT_TRUE(w().Tap(w().Object(button))) << button;
    w().Frame();
  }
};

TEST(EndOfRunOffers, TheFirstMatchingOfferFollowsTheRun) {
  const std::vector<AdResult> one = {AdResult::Finished};
  struct Case {
    const char* name;
    float mode;
    int points, coins, balance, games, continuesUsed;
    bool videoReady;
    const char* want;
  } cases[] = {
      {"classic at the continue threshold", 0, 55, 12, 0, 100, 0, true, "continue"},
      {"classic one point short of it", 0, 54, 12, 0, 100, 0, true, "coins"},
      {"hardcore never continues", 1, 200, 12, 0, 100, 0, true, "coins"},
      {"the run's continue used up", 0, 80, 12, 0, 100, 1, true, "coins"},
      {"no game counted: no chance to continue", 0, 80, 50, 0, 0, 0, true, "coins"},
      {"no video ready", 0, 80, 50, 0, 100, 0, false, "menu"},
      {"one coin under the minimum", 0, 5, 9, 0, 100, 0, true, "menu"},
      {"at the coin minimum", 0, 5, 10, 0, 100, 0, true, "coins"},
      {"a balance of 1500", 1, 5, 40, 1500, 100, 0, true, "menu"},
      {"a balance of 1499", 1, 5, 40, 1499, 100, 0, true, "coins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld a(c.videoReady ? one : std::vector<AdResult>{}, c.mode, c.balance);
    ASSERT_EQ(Shop::instance->CoinsAmount(), c.balance);
    a.gm().continumScore = 55;
    a.ads().continues.count = c.continuesUsed;
    a.EndRun(c.points, c.coins, c.games);
    EXPECT_EQ(a.Outcome(), c.want);
    EXPECT_TRUE(a.gm().gameOver);
  }
}

TEST(EndOfRunOffers, DecliningTheContinueLeadsToTheCoinOfferOrTheMenu) {
  for (int coins : {12, 0}) {
    SCOPED_TRACE(coins);
    AdsWorld a({AdResult::Finished});
    a.gm().continumScore = 55;
    a.EndRun(60, coins);
    ASSERT_EQ(a.Outcome(), "continue");
    ASSERT_TRUE(a.w().Tap(a.w().Object("ContinueNo")));
    EXPECT_EQ(a.Outcome(), coins ? "coins" : "menu");
    EXPECT_TRUE(a.service.shown().empty()) << "no video for a declined offer";
  }
}

TEST(EndOfRunOffers, EveryVideoResultContinuesAfterItsDelayAndUsesUpTheContinue) {
  for (AdResult r : kEveryResult) {
    SCOPED_TRACE(Name(r));
    AdsWorld a({r, AdResult::Finished});
    a.gm().continumScore = 55;
    a.EndRun(60, 12);
    ASSERT_EQ(a.Outcome(), "continue");
    a.Watch("ContinueWatch");
    EXPECT_EQ(a.service.shown(), std::vector<std::string>{"rewardedVideo"});
    EXPECT_FALSE(a.Shown("ContinueDialogue"));
    EXPECT_FALSE(a.gm().newRecordAd) << "no extra video before this run's menu";
    // 0.85 s of scaled time from the result: still over just before, back on just after.
    a.w().Frames(48);
    EXPECT_TRUE(a.gm().gameOver);
    EXPECT_EQ(a.ads().continues.count, 0);
    a.w().Frames(5);
    EXPECT_FALSE(a.gm().gameOver);
    EXPECT_FALSE(a.gm().menu);
    EXPECT_EQ(a.ads().continues.count, 1);
    EXPECT_TRUE(a.ads().OutOfContinues());
    // The run goes on and ends again: no second continue, the coin offer instead.
    a.gm().GameOver(false);
    EXPECT_EQ(a.Outcome(), "coins");
    // A new run may be continued again.
    a.ads().HideCoinsDialogue(true);
    a.gm().Restart();
    EXPECT_EQ(a.ads().continues.count, 0);
    EXPECT_TRUE(a.gm().newRecordAd);
  }
}

TEST(EndOfRunOffers, TheMultiplierIsTenOnlyForARunOverThirtyThatBeatsTheLastComputedBest) {
  struct Case {
    int shownBest;  // the best of the menu before this run; -1: no menu yet since the app started
    int points;
    bool ten;
  } cases[] = {{-1, 31, true}, {-1, 30, false}, {-1, 45, true}, {30, 31, true}, {30, 30, false},
               {40, 35, false}, {40, 41, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shownBest) + " then " + std::to_string(c.points));
    AdsWorld a({AdResult::Finished}, 1);
    if (c.shownBest >= 0) {
      a.EndRun(c.shownBest, 0);
      ASSERT_TRUE(a.gm().menu);
      ASSERT_EQ(a.gm().BestScore(), c.shownBest);
      a.gm().Restart();
      a.w().Frame();
    }
    a.EndRun(c.points, 12);
    ASSERT_EQ(a.Outcome(), "coins");
    const int m = a.ads().coinsMultiplier();
    if (c.ten) EXPECT_EQ(m, 10);
    else EXPECT_NE(m, 10);
    EXPECT_EQ(a.ads().coinsInfo->text, "Watch video to get X" + std::to_string(m) + " Bonus?");
    EXPECT_EQ(a.ads().coinsBonus->text, "+" + std::to_string(12 * m));
  }
}

TEST(EndOfRunOffers, OtherwiseTheMultiplierIsThreeFourOrFiveInTheirProportions) {
  AdsWorld a({AdResult::Finished});
  for (int i = 0; i < 3; ++i) PlayerCoins::instance->AddCoin();
  std::map<int, int> seen;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) {
    a.ads().DrawCoinsDialogue();
    const int m = a.ads().coinsMultiplier();
    ++seen[m];
    ASSERT_EQ(a.ads().coinsBonus->text, "+" + std::to_string(3 * m));
  }
  ASSERT_EQ(seen.size(), 3u) << "only 3, 4 and 5";
  EXPECT_NEAR(seen[3] / double(kDraws), 0.40, 0.03);
  EXPECT_NEAR(seen[4] / double(kDraws), 0.42, 0.03);
  EXPECT_NEAR(seen[5] / double(kDraws), 0.18, 0.03);
}

TEST(EndOfRunOffers, EveryCoinVideoResultMultipliesTheRunsCoinsIntoTheBalance) {
  for (AdResult r : kEveryResult) {
    SCOPED_TRACE(Name(r));
    AdsWorld a({r}, 1, 100);
    a.EndRun(5, 12);
    ASSERT_EQ(a.Outcome(), "coins");
    const int m = a.ads().coinsMultiplier();
    a.Watch("CoinsWatch");
    EXPECT_EQ(PlayerCoins::instance->CoinsCount(), 12 * m);
    EXPECT_EQ(a.Outcome(), "menu");
    EXPECT_FALSE(a.gm().newRecordAd);
    a.w().Frames(60 * 5);  // the menu fades in and counts the run's coins, one a frame
    EXPECT_EQ(Shop::instance->CoinsAmount(), 100 + 12 * m);
  }
}

TEST(EndOfRunOffers, DecliningTheCoinOfferOpensTheMenuWithTheCoinsAsTheyWere) {
  AdsWorld a({AdResult::Finished}, 1);
  a.EndRun(5, 12);
  ASSERT_EQ(a.Outcome(), "coins");
  ASSERT_TRUE(a.w().Tap(a.w().Object("CoinsNo")));
  EXPECT_EQ(a.Outcome(), "menu");
  EXPECT_EQ(PlayerCoins::instance->CoinsCount(), 12);
  EXPECT_TRUE(a.service.shown().empty());
}

TEST(ExtraVideo, TheFirstClassicHundredWhileHardcoreIsLockedPlaysOneVideoBeforeEachRestartsMenu) {
  test::RecordingGames games;
  AdsWorld a({AdResult::Skipped, AdResult::Finished, AdResult::Finished});
  // No continue (no game counted) and no coin offer (no coins): the menu is next, after the video.
  a.EndRun(100, 0, 0);
  EXPECT_EQ(a.service.shown(), std::vector<std::string>{"video"}) << "the interstitial placement first";
  EXPECT_FALSE(a.gm().menu) << "the menu waits for the video";
  a.w().Frame();
  EXPECT_TRUE(a.gm().menu);
  a.gm().ShowMenu();  // a second call in the same ending
  EXPECT_EQ(a.service.shown().size(), 1u);
  // The menu opened twice in this ending, but the run is one: one report.
  const std::vector<std::pair<int64_t, std::string>> reported(games.scores.begin(), games.scores.end());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 100);

  // After a restart, the flag is up again: the next such ending gets its own video.
  a.w().Frames(120);
  a.gm().Restart();
  Prefs::Current().SetInt(PrefKeys::hardmode, 0);  // still locked, for the test's sake
  a.gm().LoadMode();
  a.EndRun(100, 0, 0);
  EXPECT_EQ(a.service.shown().size(), 2u);
  a.w().Frame();
  EXPECT_TRUE(a.gm().menu);

  // No video for a hardcore run, an unlocked mode, or a score under 100.
  struct Case {
    float mode;
    int points;
    int hardmode;
  } none[] = {{1, 100, 0}, {0, 100, 1}, {0, 99, 0}};
  for (const Case& c : none) {
    a.gm().Restart();
    GameManager::gameMode = c.mode;
    Prefs::Current().SetInt(PrefKeys::hardmode, c.hardmode);
    a.gm().LoadMode();
    a.EndRun(c.points, 0, 0);
    EXPECT_TRUE(a.gm().menu) << c.mode << " " << c.points << " " << c.hardmode;
    EXPECT_EQ(a.service.shown().size(), 2u);
  }
}

TEST(ExtraVideo, WithoutAReadyVideoTheMenuOpensAtOnce) {
  {
    AdsWorld a({});
    a.EndRun(100, 0, 0);
    EXPECT_TRUE(a.gm().menu);
    EXPECT_TRUE(a.service.shown().empty());
  }
  // A video obstacle's end with no video ready by then: straight to the menu too.
  AdsWorld b({});
  b.ads().ExtraAd();
  EXPECT_TRUE(b.gm().menu);
}

TEST(ExtraVideo, AVideoTapsFifthDropEndsTheRunIntoTheMenuOnceWithoutAnyOffer) {
  AdsWorld a({AdResult::Finished, AdResult::Finished, AdResult::Finished});
  a.w().Frames(90);  // the box stands on the start
  a.gm().gamesCount = 100;
  for (int i = 0; i < 12; ++i) PlayerCoins::instance->AddCoin();
  a.gm().UpdateGamesCount();  // a coin offer would be certain, were the run to end through the manager
  Player& player = *Player::instance;
  for (int i = 0; i < 5; ++i) {
    player.WaterHit(true);
    a.w().Frames(18);
  }
  ASSERT_TRUE(player.dead);
  EXPECT_EQ(a.service.shown(), std::vector<std::string>{"video"});
  EXPECT_TRUE(a.gm().menu);
  a.w().Frames(120);  // past the box's own death timer
  EXPECT_EQ(a.Outcome(), "menu") << "the run does not end a second time into an offer";
  EXPECT_EQ(a.service.shown().size(), 1u);
}

TEST(ShopUnlock, TheUnlockButtonNeedsAReadyVideoAndOnlyAFinishedOneUnlocks) {
  for (AdResult r : kEveryResult) {
    SCOPED_TRACE(Name(r));
    AdsWorld a({r});
    a.EndRun(0, 0);
    a.w().Frames(120);
    Shop& shop = *Shop::instance;
    UIRect& content = *shop.boxShop.content;
    const int locked = static_cast<int>(shop.boxes.size()) - 1;
    content.SetAnchoredPosition({shop.items[locked].position.x, content.anchoredPosition().y});
    a.w().Frame();
    ASSERT_EQ(shop.selected(), locked);
    ASSERT_TRUE(a.Shown("UnlockBtn"));
    EXPECT_FALSE(a.Shown("UnlockInfo"));
    const size_t before = shop.boxes.size();
    a.Watch("UnlockBtn");
    EXPECT_EQ(shop.boxes[locked].unlocked, r == AdResult::Finished);
    EXPECT_EQ(shop.boxes.size() > before, r == AdResult::Finished);
    // The one result used, no video is ready: the note stands in for the button.
    a.w().Frame();
    if (r != AdResult::Finished) {
      EXPECT_FALSE(a.Shown("UnlockBtn"));
      EXPECT_TRUE(a.Shown("UnlockInfo"));
    }
  }
}

TEST(VideoObstacles, ObstaclesMayBeOfTheVideoKindOnlyWhileAVideoIsReady) {
  for (bool ready : {true, false}) {
    AdsWorld a(ready ? std::vector<AdResult>{AdResult::Finished} : std::vector<AdResult>{});
    EXPECT_EQ(AdsController::VideoReady(), ready);
  }
}

}  // namespace
}  // namespace hm
