// The game's own ad service on its own: readiness after a load, a reload after each show, the three
// settings, the break's length and its skip; results only ever through the main thread's queue.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LocalAds.h"
#include "platform/services/ServiceCalls.h"

namespace hm {
namespace {

// Drives LocalAds by hand, with no scene or real clock. Run feeds it frames that move the loads
// and a running break forward, Show is given the callback from Collect, and an outcome lands in
// results only once ServiceCalls::RunPending is called. A test therefore runs the frames, then the
// queue, and only then compares results. The queue is shared between tests, so it is emptied
// before and after each one.
struct LocalAdsTest : ::testing::Test {
  void SetUp() override { ServiceCalls::Clear(); }
  void TearDown() override { ServiceCalls::Clear(); }

  std::vector<AdResult> results;
  // The callback holds a pointer to the fixture, so it must not run after the test; TearDown drops
  // those still queued.
  std::function<void(AdResult)> Collect() {
    return [this](AdResult r) { results.push_back(r); };
  }
  /// `seconds` of frames at 60 Hz.
  static void Run(LocalAds& ads, float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, where the cast alone could lose one to float
    // error: 0.45 seconds gives 27 frames. The frames' sum is inexact too, so the tests stop a
    // little before or after a limit, not on it.
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5f); i < n; ++i) ads.Advance(1.0f / 60);
  }
};

TEST_F(LocalAdsTest, EachPlacementIsReadyAfterItsLoadAndNotAgainUntilReloadedAfterAShow) {
  LocalAds ads;
  for (const char* p : {"rewardedVideo", "video"}) EXPECT_FALSE(ads.IsReady(p)) << p << " at once";
  Run(ads, LocalAds::kLoadSeconds - 0.1f);
  EXPECT_FALSE(ads.IsReady("rewardedVideo"));
  Run(ads, 0.2f);
  EXPECT_TRUE(ads.IsReady("rewardedVideo"));
  EXPECT_TRUE(ads.IsReady("video"));
  EXPECT_FALSE(ads.IsReady("banner")) << "only the two placements exist";

  ads.Show("video", Collect());
  EXPECT_TRUE(ads.Showing());
  EXPECT_EQ(ads.ShowingPlacement(), "video");
  EXPECT_FALSE(ads.IsReady("video")) << "shown: used up";
  EXPECT_TRUE(ads.IsReady("rewardedVideo")) << "the other placement keeps its video";
  Run(ads, LocalAds::kVideoSeconds - 0.1f);
  EXPECT_TRUE(ads.Showing());
  Run(ads, 0.2f);
  EXPECT_FALSE(ads.Showing());
  EXPECT_TRUE(results.empty()) << "never from inside the frame: through the main thread's queue";
  ServiceCalls::RunPending();
  // Comparing the whole vector also proves that the result came just once.
  EXPECT_EQ(results, std::vector<AdResult>{AdResult::Finished});
  EXPECT_FALSE(ads.IsReady("video")) << "reloading after the show";
  Run(ads, LocalAds::kLoadSeconds + 0.1f);
  EXPECT_TRUE(ads.IsReady("video"));
}

// A run begun in a scene that has played a while starts from the loads the runs before left; a replay on
// a fresh scene sets them. Values from a recording stay within a load's length; none are set mid-break.
TEST_F(LocalAdsTest, LoadsSetFromARecordingDecideReadinessAndStayInRange) {
  LocalAds ads;
  // Each value is the seconds of loading left, rewardedVideo first and video second; a negative
  // one counts as loaded. After 0.45 seconds video has 0.05 left and is not ready, and 0.1 more
  // takes it below zero.
  ads.SetLoads({-0.01f, 0.5f});
  EXPECT_TRUE(ads.IsReady("rewardedVideo"));
  EXPECT_FALSE(ads.IsReady("video"));
  Run(ads, 0.45f);
  EXPECT_FALSE(ads.IsReady("video"));
  Run(ads, 0.1f);
  EXPECT_TRUE(ads.IsReady("video")) << "the rest of its load, not a whole one";
  // Over half a second of frames has passed, so an exact match shows that a finished load is no
  // longer counted down.
  EXPECT_EQ(ads.loads()[0], -0.01f) << "a loaded video stays loaded as it was";

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with everything, so a plain range check could let it through; it must
  // become a whole load, as the oversized value does.
  ads.SetLoads({1e9f, nan});
  EXPECT_EQ(ads.loads()[0], LocalAds::kLoadSeconds);
  EXPECT_EQ(ads.loads()[1], LocalAds::kLoadSeconds);
  // The lower limit still counts as loaded, which lets the Show below start.
  ads.SetLoads({-1e9f, 0});
  EXPECT_EQ(ads.loads()[0], -LocalAds::kLoadSeconds);

  ads.Show("rewardedVideo", Collect());
  ASSERT_TRUE(ads.Showing());
  const auto during = ads.loads();
  ads.SetLoads({0, 0});
  EXPECT_EQ(ads.loads(), during) << "the running break keeps its placement unloaded";
}

TEST_F(LocalAdsTest, ARewardedBreakMaySkipAfterASecondAndAnInterstitialNever) {
  // The rows lie on both sides of the one-second limit, and the last shows that for video even 2
  // seconds is not enough.
  struct Case {
    const char* placement;
    float skipAt;
    bool skips;
  } cases[] = {{"rewardedVideo", 0.5f, false}, {"rewardedVideo", 1.2f, true}, {"video", 2.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + " at " + std::to_string(c.skipAt));
    results.clear();
    LocalAds ads;
    Run(ads, LocalAds::kLoadSeconds + 0.1f);
    ads.Show(c.placement, Collect());
    Run(ads, c.skipAt);
    EXPECT_EQ(ads.CanSkip(), c.skips);
    // Skip reports whether it ended the break; a refused one leaves it running, as the next line
    // checks.
    EXPECT_EQ(ads.Skip(), c.skips);
    EXPECT_EQ(ads.Showing(), !c.skips);
    // Long enough for an unskipped break to finish. After a skip it shows that no Finished follows
    // the Skipped.
    Run(ads, 10);
    ServiceCalls::RunPending();
    EXPECT_EQ(results, std::vector<AdResult>{c.skips ? AdResult::Skipped : AdResult::Finished});
  }
}

TEST_F(LocalAdsTest, TheSettingChoosesOnOffOrAlwaysFailing) {
  // "off" never becomes ready, while "fail" loads as usual and fails only when shown. Both report
  // Failed without a break starting.
  struct Case {
    const char* text;
    bool readyAfterLoad, breaks;
  } cases[] = {{"on", true, true}, {"off", false, false}, {"fail", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    results.clear();
    std::optional<LocalAds::Setting> setting = LocalAds::ParseSetting(c.text);
    ASSERT_TRUE(setting);
    LocalAds ads(*setting);
    Run(ads, LocalAds::kLoadSeconds + 0.1f);
    EXPECT_EQ(ads.IsReady("rewardedVideo"), c.readyAfterLoad);
    ads.Show("rewardedVideo", Collect());
    EXPECT_EQ(ads.Showing(), c.breaks);
    EXPECT_FALSE(ads.IsReady("rewardedVideo")) << "a show, even a failed one, uses the video up";
    Run(ads, LocalAds::kRewardedSeconds + 0.1f);
    ServiceCalls::RunPending();
    EXPECT_EQ(results, std::vector<AdResult>{c.breaks ? AdResult::Finished : AdResult::Failed});
  }
  // Unknown text gives an empty optional, not a default setting.
  EXPECT_FALSE(LocalAds::ParseSetting("yes"));
}

TEST_F(LocalAdsTest, AShowThatCannotStartFailsOnce) {
  LocalAds ads;
  ads.Show("rewardedVideo", Collect());  // still loading
  EXPECT_FALSE(ads.Showing());
  Run(ads, LocalAds::kLoadSeconds + 0.1f);
  ads.Show("rewardedVideo", Collect());
  ads.Show("video", Collect());  // one break at a time
  // No frame has run since the break began, so the two failures are those of the early show and
  // the refused one; the running break has reported nothing.
  ServiceCalls::RunPending();
  EXPECT_EQ(results, (std::vector<AdResult>{AdResult::Failed, AdResult::Failed}));
  EXPECT_EQ(ads.ShowingPlacement(), "rewardedVideo");
  EXPECT_TRUE(ads.IsReady("video")) << "the refused show did not use the video";
}

}  // namespace
}  // namespace hm
