// The break of the game's own ad service in the game's scene: the game stands still and silent under it,
// the break counts down and offers its skip, and the flows go on from its result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>
#include <string>

#include "flow/MenuPanel.h"
#include "flow/MenuWorld.h"
#include "fx/SoundBank.h"
#include "platform/AudioSource.h"
#include "platform/Time.h"
#include "platform/audio/OpenALDevice.h"
#include "platform/services/LocalAds.h"
#include "platform/services/ServiceCalls.h"
#include "player/Player.h"
#include "services/AdsController.h"
#include "shop/PlayerCoins.h"
#include "shop/Shop.h"

namespace hm {
namespace {

using test::MenuWorld;

// Builds the game's scene around the local ad service and a loopback audio device. The scene sits
// in an optional so that it can be created after the services are installed and destroyed before
// they are taken away.
struct BreakWorld {
  OpenALDevice device{OpenALDevice::Want::Loopback, 11025};
  LocalAds service;
  std::optional<MenuWorld> world;
  AudioSource* hum = nullptr;

  BreakWorld() {
    // The stored values, the forced mode and both services are global, so they are set before the
    // scene is created and its objects start reading them.
    Prefs::Install(nullptr);
    ModHud::forcedMode = 0;
    ServiceCalls::Clear();
    AudioDevice::Install(&device);
    AdService::Install(&service);
    world.emplace(1);
    w().scene.AddSystem(&device);
    // A sound that plays on through the run, to hear whether the break silences it.
    AudioSource& s = w().scene.CreateObject("Hum").AddComponent<AudioSource>();
    // The looping clip keeps the source playing however many frames a test runs, so a pause found
    // later comes from the break and not from the sound's end.
    s.clip = &SoundBank::Get().click;
    s.loop = true;
    s.Play();
    hum = &s;
    w().Frames(120);  // the videos load
  }
  // The order matters: the device leaves the scene while the scene still exists, and the scene
  // goes while both services are still installed. The global pointers are cleared last, before the
  // members they point to die.
  ~BreakWorld() {
    w().scene.RemoveSystem(&device);
    world.reset();
    AdService::Install(nullptr);
    AudioDevice::Install(nullptr);
    ServiceCalls::Clear();
    ModHud::forcedMode.reset();
    Prefs::Install(nullptr);
  }
  MenuWorld& w() { return *world; }
  GameManager& gm() { return w().gm(); }
  // Looks at the whole parent chain, so an active object inside a hidden panel counts as not
  // shown.
  bool Shown(const char* name) { return w().Object(name).activeInHierarchy(); }
  std::string Countdown() { return w().Object("AdBreakCountdown").GetComponent<UIText>()->text; }
};

TEST(AdBreak, TheGameStandsStillAndSilentUnderASkippedContinueVideoThatStillContinues) {
  BreakWorld b;
  ASSERT_TRUE(b.service.IsReady("rewardedVideo"));
  ASSERT_TRUE(b.hum->isPlaying());
  // 60 points pass the threshold of 55, and the counted games give the run its chance to continue;
  // without them no continue would be offered.
  b.gm().continumScore = 55;
  b.gm().gamesCount = 100;
  b.gm().UpdateGamesCount();
  for (int i = 0; i < 60; ++i) b.gm().IncreaseScore();
  b.gm().GameOver(false);
  ASSERT_TRUE(b.Shown("ContinueDialogue"));

  ASSERT_TRUE(b.w().Tap(b.w().Object("ContinueWatch")));
  ASSERT_TRUE(b.service.Showing());
  EXPECT_TRUE(b.Shown("AdBreakPanel"));
  EXPECT_TRUE(b.w().scene.paused());
  EXPECT_TRUE(b.hum->isPaused()) << "silent underneath";
  // Taken once the break is up, so the exact comparisons 60 frames later catch even one step of
  // game time or movement.
  const float gameTime = Time::time();
  const Vec3 box = Player::instance->Position();
  EXPECT_EQ(b.Countdown(), "5");
  EXPECT_FALSE(b.Shown("AdBreakSkip")) << "not in the first second";
  b.w().Frames(60);
  EXPECT_EQ(Time::time(), gameTime) << "the game's time stands still";
  EXPECT_EQ(Player::instance->Position(), box);
  EXPECT_EQ(b.Countdown(), "4");
  ASSERT_TRUE(b.Shown("AdBreakSkip"));

  ASSERT_TRUE(b.w().Tap(b.w().Object("AdBreakSkip")));
  EXPECT_FALSE(b.service.Showing());
  EXPECT_FALSE(b.Shown("AdBreakPanel"));
  EXPECT_FALSE(b.w().scene.paused());
  EXPECT_FALSE(b.hum->isPaused()) << "the sound goes on after the break";
  b.w().Frame();
  EXPECT_FALSE(b.Shown("ContinueDialogue")) << "the skipped result has come";
  EXPECT_TRUE(b.gm().gameOver);
  // At 60 frames a second 0.85 s is 51 frames, so 53 leaves a small margin.
  b.w().Frames(53);  // 0.85 s of scaled time after the result
  EXPECT_FALSE(b.gm().gameOver) << "a skipped video continues too";
  EXPECT_EQ(AdsController::instance->continues.count, 1);
  EXPECT_FALSE(b.service.IsReady("rewardedVideo")) << "reloading after the show";
}

// The click of the WATCH press is heard as it is pressed, not held back to sound after the break; the
// break plays its own tune while the music waits, and its tune stops with it.
TEST(AdBreak, TheWatchClickPlaysOutAndTheBreakHasItsOwnTune) {
  BreakWorld b;
  b.gm().continumScore = 55;
  b.gm().gamesCount = 100;
  b.gm().UpdateGamesCount();
  for (int i = 0; i < 60; ++i) b.gm().IncreaseScore();
  b.gm().GameOver(false);
  ASSERT_TRUE(b.Shown("ContinueDialogue"));
  AudioSource& click = *MenuPanel::instance->source;
  AudioSource& tune = *b.w().Object("AdBreak").GetComponent<AudioSource>();
  // Earlier presses may have sounded already, so the checks compare against these counts and not
  // against zero.
  const int clicks = click.playCount(), tunes = tune.playCount();
  ASSERT_TRUE(b.w().Tap(b.w().Object("ContinueWatch")));
  ASSERT_TRUE(b.service.Showing());
  EXPECT_EQ(click.playCount(), clicks + 1) << "the press clicks";
  EXPECT_FALSE(click.isPaused()) << "and its click plays out under the break";
  EXPECT_TRUE(b.hum->isPaused()) << "what plays on waits";
  EXPECT_EQ(tune.playCount(), tunes + 1);
  EXPECT_EQ(tune.clip, &SoundBank::Get().videoBreak);
  std::vector<float> heard;
  b.device.Record(&heard);
  b.w().Frames(30);
  // Ends the recording, so the samples cover just these 30 frames and the later ones add nothing
  // to the local vector.
  b.device.Record(nullptr);
  EXPECT_FALSE(click.isPlaying()) << "the click is over";
  EXPECT_TRUE(tune.isPlaying());
  float loudest = 0;
  // Samples swing to both sides of zero, hence the absolute value.
  for (float v : heard) loudest = std::max(loudest, std::abs(v));
  EXPECT_GT(loudest, 0.02f) << "the break is not silent";
  // With the 30 frames before, this makes 330, or 5.5 s: past the five-second countdown, so the
  // break ends by itself with no tap on skip.
  b.w().Frames(60 * 5);
  ASSERT_FALSE(b.service.Showing());
  EXPECT_FALSE(tune.isPlaying()) << "the tune ends with the break";
  EXPECT_FALSE(click.isPlaying()) << "nothing held back sounds after it";
  EXPECT_EQ(click.playCount(), clicks + 1);
  EXPECT_FALSE(b.hum->isPaused()) << "the music goes on";
}

TEST(AdBreak, TheExtraVideoIsAnInterstitialWithoutSkipAndTheMenuFollowsItsEnd) {
  BreakWorld b;
  // A classic run of 100 with hardcore still locked in the empty store calls for the extra video;
  // with no coins collected, no coin offer comes first.
  for (int i = 0; i < 100; ++i) b.gm().IncreaseScore();
  b.gm().GameOver(false);
  ASSERT_EQ(b.service.ShowingPlacement(), "video");
  // Stops at frame 175, five short of three seconds. The ten frames after the loop reach 185, so
  // the end must fall between the two. Checking each frame also catches a skip button that shows
  // only briefly.
  for (int f = 0; f < 60 * 3 - 5; ++f) {
    b.w().Frame();
    ASSERT_FALSE(b.Shown("AdBreakSkip")) << f;
  }
  EXPECT_FALSE(b.gm().menu);
  b.w().Frames(10);
  EXPECT_FALSE(b.Shown("AdBreakPanel"));
  EXPECT_TRUE(b.gm().menu);
}

}  // namespace
}  // namespace hm
